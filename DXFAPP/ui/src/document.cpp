#include "document.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <new>
#include <string>

#include "app.h"
#include "cadora/archive.h"
#include "cadora/export.h"
#include "cadora/filter.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "vexoui/questions.h"
#include "frames.h"
#include "zanmdl/entities.h"

namespace cadora {

namespace {

// Texts of the program's string table.
constexpr const char* kNoRooms = "No Rooms in the model";
constexpr const char* kIncomplete = "One or more rooms are incomplete.\nContinue anyway?";

class WaitCursor {
 public:
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

std::filesystem::path FsPath(const QString& p) { return std::filesystem::path(p.toStdString()); }

// Every document of the program: a project write keeps the elements any of them uses.
std::vector<DxfDoc*>& Documents() {
  static std::vector<DxfDoc*> all;
  return all;
}

}  // namespace

void ZoomStack::Push(ZoomState s) {
  if (top_ == static_cast<int>(entries_.size()) - 1) {
    for (size_t i = 1; i < entries_.size(); ++i) entries_[i - 1] = entries_[i];
  } else {
    ++top_;
  }
  entries_[static_cast<size_t>(top_)] = s;
}

bool ZoomStack::Undo(ZoomState& s) {
  if (top_ < 1) return false;
  --top_;
  s = entries_[static_cast<size_t>(top_)];
  return true;
}

DxfDoc::DxfDoc(QObject* parent) : QObject(parent) {
  Documents().push_back(this);
  plan.spaces.normalPen = kPenBlack;
  plan.extents[0] = plan.extents[1] = DBL_MAX;
  plan.extents[2] = plan.extents[3] = -DBL_MAX;
}

DxfDoc::~DxfDoc() {
  auto& all = Documents();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  DeleteContents();
}

QString DxfDoc::title() const { return path_.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(path_).fileName(); }

void DxfDoc::DeleteContents() {
  plan.scale = 0;
  plan.spaces.Clear();
  plan.faces.Clear();
  plan.drawing.Clear();
  plan.points.Clear();
  nodes.clear();
}

void DxfDoc::UpdateExtents() {
  double* e = plan.extents;
  plan.points.Extents(e[0], e[1], e[2], e[3]);
}

bool DxfDoc::Open(const QString& path, QWidget* owner) {
  // The file must be readable before anything is changed; a pipe or a device is not opened at
  // all (opening a pipe waits for a writer).
  openError_.clear();
  if (const std::string why = WhyUnreadable(FsPath(path)); !why.empty()) {
    openError_ = QStringLiteral("The file cannot be read: %1").arg(QString::fromStdString(why));
    return false;
  }
  DeleteContents();
  WaitCursor wait;
  path_ = path;
  // File names here keep their case (the file system tells them apart); only the tests of
  // the extension ignore it.
  QString base = path;
  const bool archive = base.toLower().contains(QStringLiteral(".arc"));
  const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
  if (dot > 0) base = base.left(dot).trimmed();
  plan.basePath = base.toStdString();
  FilterSettings& filter = TheFilter();
  plan.points.delta = filter.delta;
  // The reader's texts name layers and blocks in UTF-8.
  const StatusSink sink = [this](const std::string& t) { emit status(QString::fromStdString(plat::Utf8FromPathText(t))); };

  if (archive) {
    ArchiveHooks hooks;
    hooks.nodes = &nodes;
    hooks.status = sink;
    std::string unit;
    hooks.unit = &unit;
    hooks.message = [owner](const std::string& t) { vui::MessageBox(owner, QString::fromLatin1(t.c_str())); };
    hooks.locate = [owner](const std::string& missing) {
      vui::FileDialogSpec fd;
      fd.title = QString::fromLatin1(missing.c_str());
      fd.filter = "DXF File (*.dxf)|*.dxf||";
      fd.start = QString::fromLatin1(missing.c_str());
      return vui::AskFileName(owner, fd).toStdString();
    };
    STEPmodel* project = CadoraApp::instance() ? CadoraApp::instance()->project() : nullptr;
    bool ok = false;
    try {
      ok = LoadArchive(plan, filter, project, FsPath(path), hooks);
    } catch (const std::bad_alloc&) {
      // The archive's own records ran out of memory: it does not open, and says why.
      DeleteContents();
      path_.clear();
      openError_ = QStringLiteral("Out of memory while reading the archive");
      return false;
    }
    unit_ = QString::fromStdString(unit);
    UpdateExtents();
    emit changed();
    return ok;
  }
  ImportReport report;
  // The drawing's unit against a building's size: the person reading it decides.
  const UnitQuestion ask = [owner](const std::string& question) {
    return vui::MessageBox(owner, QString::fromStdString(question), {}, plat::MB_YESNO | plat::MB_ICONQUESTION) ==
           plat::IDYES;
  };
  // The import says itself when memory ran out and what the plan kept; what it cannot say,
  // the open does.
  try {
    ImportDrawing(FsPath(path), plan, filter, sink, &report, ask);
  } catch (const std::bad_alloc&) {
    report.warn = true;
    try {
      report.problems.emplace_back("Out of memory while reading the drawing: the plan keeps " +
                                   std::to_string(plan.drawing.Count()) + " lines");
    } catch (const std::bad_alloc&) {
    }
  }
  QString details;
  try {
    unit_ = QString::fromStdString(report.unit);
    // What is wrong with the drawing, line by line, and what was left out of it.
    for (const std::string& p : report.problems) details += QString::fromStdString(p) + QLatin1Char('\n');
    if (report.warn)
      for (const std::string& n : report.notes) details += QString::fromStdString(n) + QLatin1Char('\n');
  } catch (const std::bad_alloc&) {
    details = QStringLiteral("Out of memory");
  }
  if (report.refused) {
    // An empty or unreadable file, or one without anything of a drawing, does not open (the
    // caller says so, with these reasons).
    DeleteContents();
    path_.clear();
    openError_ = details.trimmed();
    return false;
  }
  if (!details.isEmpty()) {
    try {
      vui::MessageBox(owner, path + QLatin1Char('\n') + details.trimmed(), {}, plat::MB_OK | plat::MB_ICONWARNING);
    } catch (const std::bad_alloc&) {
      // No room for the box: the status bar has the report's last text.
    }
  }
  UpdateExtents();
  plan.modified = false;
  emit changed();
  return true;
}

bool DxfDoc::SaveDocumentAs(QWidget* owner) {
  vui::FileDialogSpec fd;
  fd.filter = "Zan File (*.zan)|*.zan|Archive File (*.arc)|*.arc||";
  fd.defaultSuffix = QStringLiteral("zan");
  fd.start = plan.basePath.empty() ? QString() : QString::fromStdString(plan.basePath) + QStringLiteral(".zan");
  fd.save = true;
  QString chosen = vui::AskFileName(owner, fd);
  if (chosen.isEmpty()) return false;
  WaitCursor wait;
  const QString lower = chosen.toLower();
  if (lower.contains(QStringLiteral(".arc"))) {
    CollectNodes();
    if (!SaveArchive(plan, TheFilter(), FsPath(chosen), frames.empty() ? nullptr : &nodes)) {
      vui::MessageBox(owner, QStringLiteral("Cannot write %1").arg(chosen), {}, plat::MB_OK | plat::MB_ICONERROR);
      return false;
    }
    return true;
  }
  if (plan.spaces.Spaces().empty()) {
    vui::MessageBox(owner, QString::fromLatin1(kNoRooms), {}, plat::MB_OK | plat::MB_ICONWARNING);
    return false;
  }
  if (!plan.spaces.AllSpacesClosed() &&
      vui::MessageBox(owner, QString::fromLatin1(kIncomplete), {}, plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
    return false;
  if (!WriteProject(chosen)) {
    vui::MessageBox(owner, QStringLiteral("Cannot write %1").arg(chosen), {}, plat::MB_OK | plat::MB_ICONERROR);
    return false;
  }
  const qsizetype at = lower.indexOf(QStringLiteral(".zan"));
  if (at > 0) {
    QString arc = chosen;
    arc.replace(at, 4, QStringLiteral(".arc"));
    if (vui::MessageBox(owner, QStringLiteral("Save archive file '%1'").arg(arc), {},
                        plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES &&
        (CollectNodes(), !SaveArchive(plan, TheFilter(), FsPath(arc), frames.empty() ? nullptr : &nodes)))
      vui::MessageBox(owner, QStringLiteral("Cannot write %1").arg(arc), {}, plat::MB_OK | plat::MB_ICONERROR);
  }
  setModified(false);
  return true;
}

bool DxfDoc::LineHasNode(const PlanLine* line) const {
  for (const ChildFrame* f : frames)
    for (const FrameNode& n : f->nodes)
      if (n.line0 == line || n.line1 == line) return true;
  return false;
}

void DxfDoc::CollectNodes() {
  if (frames.empty()) return;
  nodes.clear();
  // The list's order from the back, so that reading them back to the front restores it.
  for (auto it = frames.front()->nodes.rbegin(); it != frames.front()->nodes.rend(); ++it)
    nodes.push_back({it->point, it->line0, it->line1});
}

void DxfDoc::HandOutNodes(ChildFrame* first) {
  for (const PlanNode& n : nodes)
    if (n.point) first->AddNode(n.point, n.line0, n.line1);
}

bool DxfDoc::WriteProject(const QString& path) {
  CadoraApp* app = CadoraApp::instance();
  if (!app || !app->project()) return false;
  std::vector<const PlanDocument*> others;
  for (const DxfDoc* d : Documents())
    if (d != this) others.push_back(&d->plan);
  const bool ok = cadora::WriteProject(plan, app->project(), TheFilter(), FsPath(path), others);
  CurrentModel(app->project());
  return ok;
}

void DxfDoc::SelectDatabase(QWidget* owner) {
  CadoraApp* app = CadoraApp::instance();
  if (!app) return;
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Select Building Components Database");
  fd.filter = "Database (*.mdb)|*.mdb||";
  fd.defaultSuffix = QStringLiteral("mdb");
  fd.start = app->databasePath;
  QString chosen = vui::AskFileName(owner, fd);
  if (chosen.isEmpty()) return;
  app->databasePath = chosen;
  STEPmodel* m = app->project();
  ZanProject* record = nullptr;
  for (STEPheader* h = m->Inst(); h && !record; h = h->NextHead())
    if (h->Type() == ZanProject::kType) record = static_cast<ZanProject*>(h);
  if (!record) {
    record = new ZanProject(m);
    record->Id(AutoId(0, "Project"));
  }
  record->Database(chosen.toLocal8Bit().constData());
  setModified(true);
}

}  // namespace cadora
