// The run's log and its HTML form, the XML report with its style sheet, number formats and the
// checks of the file paths.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "lca.h"
#include "platform/files.h"
#include "zanmdl/entities.h"

namespace lca {

// Every line is kept for the HTML log and the XML header, whatever its flags. A line is also shown
// at once only when its flags include kToProgress and a host was given.
void LcaLog::Add(const std::string& text, int level, int flags) {
  lines_.push_back({text, level, flags});
  if ((flags & kToProgress) && host_) host_->ProgressLine(text);
}

// Replaces the five characters that have a meaning in XML and HTML text and attribute values by
// entities, and copies every other byte unchanged. The result is never shorter than the input, so
// the reserve is a lower bound.
std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {

// i, d and the sign of a finite number rounded to two decimals (d truncated, as the reports
// show it). The whole part stays a double: a factor from the database may pass any integer.
void Split2(double x, double& i, int& d, bool& negative) {
  // Adding 0.005 away from zero and truncating the hundredths rounds half away from zero. 2.346
  // gives y 2.351, i 2 and d 35; -1.237 gives y -1.242, i 1, d 24 and negative. The sign is taken
  // after the shift, and i and d are always magnitudes.
  const double y = x >= 0 ? x + 0.005 : x - 0.005;
  const double a = std::fabs(y);
  i = std::floor(a);
  d = static_cast<int>((a - i) * 100);
  negative = y < 0;
}

// What stands for a number that is not one (a division by a zero factor of the database).
constexpr const char* kNoNumber = "-";

// Formats into a fixed 400-byte buffer. snprintf cuts longer output short and still ends it with a
// terminating zero, so anything past that size is lost.
std::string Printf(const char* f, auto... a) {
  char buf[400];
  std::snprintf(buf, sizeof buf, f, a...);
  return buf;
}

}  // namespace

std::string FormatFixed2(double x) {
  if (!std::isfinite(x)) return kNoNumber;
  double i;
  int d;
  bool neg;
  Split2(x, i, d, neg);
  return Printf("%s%.0f,%02d", neg ? "-" : "", i, d);
}

// Writes one digit before the comma. The exponent is the floor of log10 of the magnitude, the
// mantissa is rounded as in FormatFixed2, and the exponent always carries a sign and three digits.
// For 0.0123, e is -2 and m is 1.23, giving "1,23e-002". Zero skips the logarithm and gives
// "0,00e+000".
std::string FormatExp2(double x) {
  if (!std::isfinite(x)) return kNoNumber;
  const int e = x == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(x))));
  const double m = x * std::pow(10.0, -e);
  double i;
  int d;
  bool neg;
  Split2(m, i, d, neg);
  return Printf("%s%.0f,%02de%c%03d", neg ? "-" : "", i, d, e < 0 ? '-' : '+', std::abs(e));
}

// Only appends the suffix. The report prints its own placeholder for an empty unit and never calls
// this for one.
std::string EffectUnitText(const std::string& unit) { return unit + " equivalents per year"; }

// Splits at the last slash and at the last dot after it, and drops a leading slash from the
// folder. "/home/a/b.tar.gz" gives folder "home/a", name "b.tar" and extension "gz". "/x" has no
// folder. In "a.b/c" the dot lies before the name, so there is no extension. Only an empty path
// returns false, with all parts cleared.
bool SplitPath(const std::string& path, PathParts& out) {
  out = {};
  if (path.empty()) return false;
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const bool hasExt = dot != std::string::npos && dot >= nameStart;
  if (slash != std::string::npos && slash > 0) out.folder = path.substr(path[0] == '/' ? 1 : 0, slash - (path[0] == '/' ? 1 : 0));
  out.name = path.substr(nameStart, (hasExt ? dot : path.size()) - nameStart);
  if (hasExt) out.extension = path.substr(dot + 1);
  return true;
}

// Checks one component of a path. An empty component passes for every kind, and an unknown kind
// fails.
bool CheckFileNameBadChar(const std::string& part, int kind) {
  if (part.empty()) return true;
  // A drive is exactly one character that isalpha accepts.
  if (kind == kPartDrive) return part.size() == 1 && std::isalpha(static_cast<unsigned char>(part[0]));
  const bool bad = part.find_first_of("\"*/:<>?\\|") != std::string::npos;
  // Any "..", also inside a component such as "a..b", counts against folders and names.
  const bool dots = part.find("..") != std::string::npos;
  std::string upper = part;
  // Upper-casing makes the reserved-name test case-insensitive, so "con" and "Lpt1" are refused as
  // well.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Device names are reserved as whole names only: "Icon" or "Second" are ordinary names.
  bool reserved = upper == "CLOCK$";
  for (const char* r : {"CON", "PRN", "AUX", "NUL"})
    if (upper == r) reserved = true;
  for (int n = 1; n <= 9; ++n)
    if (upper == "COM" + std::to_string(n) || upper == "LPT" + std::to_string(n)) reserved = true;
  switch (kind) {
    // A folder may be exactly "...", the only component that passes while containing "..".
    // Extensions skip the reserved-name test, so "con" is a valid extension.
    case kPartFolder: return part == "..." || (!bad && !dots && !reserved);
    case kPartName: return !bad && !dots && !reserved;
    case kPartExtension: return !bad && !dots;
    default: return false;
  }
}

// Accepts only an absolute path whose folder components, name and extension all pass
// CheckFileNameBadChar and whose folder exists as a directory. With mustExist the path must also
// be a regular file; without it, the path must not be a directory.
bool CheckPath(const std::string& path, bool mustExist) {
  PathParts p;
  if (path.empty() || path[0] != '/' || !SplitPath(path, p)) return false;
  // Every folder component must be named; a file directly in the root fails.
  if (p.folder.empty()) return false;
  size_t start = 0;
  while (true) {
    const size_t end = p.folder.find('/', start);
    const std::string part = p.folder.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty component comes from a doubled slash, as in "/a//b.txt".
    if (part.empty() || !CheckFileNameBadChar(part, kPartFolder)) return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // An empty name or extension passes here, so "/home/x/" reaches the file-system checks. It fails
  // there either way: it is no regular file, and it is a directory.
  if (!CheckFileNameBadChar(p.name, kPartName) || !CheckFileNameBadChar(p.extension, kPartExtension)) return false;
  // The error_code overloads report false instead of throwing. A path whose status cannot be read
  // therefore counts as not being a directory.
  std::error_code ec;
  if (!std::filesystem::is_directory("/" + p.folder, ec)) return false;
  if (mustExist) return std::filesystem::is_regular_file(path, ec);
  // A path that does not exist yet passes, as a file that is still to be created must.
  return !std::filesystem::is_directory(path, ec);
}

// ---- HTML log --------------------------------------------------------------------------------

bool LcaLog::WriteHtml(const std::string& path) const {
  // From the line reading "Progress" on, every later line is treated as level 2. That line itself
  // keeps its level, since the flag is set after the copy. As a result, the progress part gets no
  // second-column values.
  std::vector<LogLine> lines;
  bool progress = false;
  for (const LogLine& l : lines_) {
    LogLine c = l;
    if (progress) c.level = 2;
    if (l.text == "Progress") progress = true;
    if (c.flags & kToHtml) lines.push_back(std::move(c));
  }
  std::string o = "<HTML>\n  <BODY>\n";
  o += "    <TABLE COLS=\"2\" BORDER=\"1\" CELLSPACING=\"1\" CELLPADDING=\"2\" WIDTH=\"100%\">\n";
  o += "      <COL ALIGN=\"left\"></COL><COL ALIGN=\"left\"></COL>\n";
  // These fragments open and close the header, body, rows and cells. A body with no level-1 line
  // before it still gets a header, which holds the "(empty header)" text.
  const char* HO = "      <THEAD>\n        <TR><TH BGCOLOR=\"#e0edff\" COLSPAN=\"2\">\n";
  const char* HE = "          (empty header)\n";
  const char* HC = "        </TH></TR>\n      </THEAD>\n";
  const char* BO = "      <TBODY>\n";
  const char* BC = "      </TBODY>\n";
  const char* RO = "        <TR>\n";
  const char* RC = "        </TR>\n";
  const char* CO = "          <TD>\n";
  const char* CW = "          <TD COLSPAN=\"2\">\n";
  const char* CC = "          </TD>\n";
  // Header text and cell text differ only in indentation, and both are escaped.
  auto HT = [&](const std::string& t) { o += "          " + Escape(t) + "\n"; };
  auto CT = [&](const std::string& t) { o += "            " + Escape(t) + "\n"; };
  // state is what is currently open: 0 nothing, 1 a header cell, 2 a row whose first cell holds a
  // level-2 text, 3 a row whose second cell is open. k counts lines that arrive while a header is
  // open and is never reset. Only the second such line in the whole log can start a row whose cell
  // spans both columns.
  int state = 0, k = 0;
  // A level-0 sentinel at the end closes whatever is still open, through the lv == 0 branches.
  lines.push_back({"", 0, 0});
  for (const LogLine& l : lines) {
    const int lv = l.level;
    auto put = [&](std::initializer_list<const char*> parts) {
      for (const char* p : parts) o += p;
    };
    if (state == 1) ++k;
    switch (state) {
      case 0:
        if (lv == 0) break;
        // Level 1 opens a header. Level 2 or 3 with nothing open first writes an empty header, and
        // level 3 also writes an empty first cell.
        if (lv == 1) put({HO}), HT(l.text), state = 1;
        else if (lv == 2) put({HO, HE, HC, BO, RO, CO}), CT(l.text), state = 2;
        else if (lv == 3) put({HO, HE, HC, BO, RO, CO, CC, CO}), CT(l.text), state = 3;
        break;
      case 1:
        if (lv == 0) put({HC});
        else if (lv == 1) put({HC, HO}), HT(l.text);
        else if (lv == 2) put({HC, BO, RO, k == 2 ? CW : CO}), CT(l.text), state = 2;
        else put({HC, BO, RO, CO, CC, CO}), CT(l.text), state = 3;
        break;
      // A row that ends after its first cell gets an empty second cell. When two level-2 lines
      // follow each other, the first keeps its single cell and the next row's cell spans both
      // columns.
      case 2:
        if (lv == 0) put({CC, CO, CC, RC, BC});
        else if (lv == 1) put({CC, CO, CC, RC, BC, HO}), HT(l.text), state = 1;
        else if (lv == 2) put({CC, RC, RO, CW}), CT(l.text);
        else put({CC, CO}), CT(l.text), state = 3;
        break;
      // A further level-3 value starts a new row with an empty first cell.
      case 3:
        if (lv == 0) put({CC, RC, BC});
        else if (lv == 1) put({CC, RC, BC, HO}), HT(l.text), state = 1;
        else if (lv == 2) put({CC, RC, RO, CO}), CT(l.text), state = 2;
        else put({CC, RC, RO, CO, CC, CO}), CT(l.text);
        break;
    }
  }
  o += "    </TABLE>\n  </BODY>\n</HTML>\n";
  // On failure the host shows the message if there is one, and the caller gets false either way.
  if (!plat::ReplaceFileContents(path, o)) {
    if (host_) host_->Message("An error occurred while attempting to open\n\"" + path + "\".");
    return false;
  }
  return true;
}

// ---- style sheet ---------------------------------------------------------------------------

namespace {
// Wraps the given lines in one xsl:template for the match pattern. blank adds the empty line that
// separates templates in the text.
std::string Template(const char* match, std::initializer_list<const char*> body, bool blank = true) {
  std::string s = std::string("<xsl:template match=\"") + match + "\">\n";
  for (const char* b : body) s += b;
  s += "</xsl:template>\n";
  if (blank) s += "\n";
  return s;
}

// The XSLT renders the XML report as one three-column HTML table. Its match names are the element
// names that WriteXmlReport writes, so both must change together.
std::string StyleSheetText() {
  // The heading shared by hdr_table and data_table: the head attribute in a full-width cell,
  // coloured by the bgstyle variable.
  const char* head[] = {"  <THEAD><TR><TH BGCOLOR=\"{$bgstyle}\" ALIGN=\"left\" COLSPAN=\"3\">\n",
                        "    <xsl:value-of select=\"@head\"/>\n", "  </TH></TR></THEAD>\n"};
  // hrow and srow share this body, so an effect table's summary row looks like its bold column
  // header.
  const std::initializer_list<const char*> hrow = {
      "  <TBODY><TR>\n", "    <xsl:apply-templates select=\"hcol1\" />\n", "    <xsl:apply-templates select=\"hcol2\" />\n",
      "    <xsl:apply-templates select=\"hcol3\" />\n", "  </TR></TBODY>\n"};
  std::string s = "<?xml version=\"1.0\"?>\n";
  s += "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n\n";
  s += "<xsl:variable name='bgstyle'>#e0edff</xsl:variable>\n\n";
  s += Template("/", {"  <HTML>\n", "    <BODY>\n",
                      "      <TABLE COLS=\"3\" BORDER=\"1\" CELLSPACING=\"1\" CELLPADDING=\"2\" WIDTH=\"100%\" STYLE=\"empty-cells:show\">\n",
                      "      <COL></COL><COL></COL><COL></COL>\n", "        <xsl:apply-templates select=\"ECORBresults\">\n",
                      "        </xsl:apply-templates>\n", "      </TABLE>\n", "    </BODY>\n", "  </HTML>\n"});
  s += Template("ECORBresults", {"    <xsl:apply-templates select=\"hdr_table\" />\n",
                                 "    <xsl:apply-templates select=\"data_table\" />\n"});
  s += Template("hdr_table", {head[0], head[1], head[2], "    <xsl:apply-templates select=\"hdr_row\" />\n"});
  // A header row has two cells, the second spanning two columns, to fill the three-column table.
  s += Template("hdr_row", {"  <TBODY><TR>\n", "      <xsl:apply-templates select=\"hdr_col1\" />\n",
                            "      <xsl:apply-templates select=\"hdr_col2\" />\n", "  </TR></TBODY>\n"});
  s += Template("hdr_col1", {"  <TD ALIGN=\"left\">\n", "    <xsl:apply-templates />\n", "  </TD>\n"});
  s += Template("hdr_col2", {"  <TD ALIGN=\"left\" COLSPAN=\"2\">\n", "    <xsl:apply-templates />\n", "  </TD>\n"});
  s += Template("data_table", {head[0], head[1], head[2], "    <xsl:apply-templates select=\"hrow\" />\n",
                               "    <xsl:apply-templates select=\"row\" />\n", "    <xsl:apply-templates select=\"srow\" />\n"});
  // Only the hrow template leaves out the separating blank line.
  s += Template("hrow", hrow, false);
  s += Template("srow", hrow);
  s += Template("hcol1", {"  <TD ALIGN=\"left\"><B>\n", "    <xsl:apply-templates />\n", "  </B></TD>\n"});
  for (const char* m : {"hcol2", "hcol3"})
    s += Template(m, {"  <TD ALIGN=\"right\"><B>\n", "    <xsl:apply-templates />\n", "  </B></TD>\n"});
  s += Template("row", {"  <TBODY><TR>\n", "    <xsl:apply-templates select=\"col1\" />\n",
                        "    <xsl:apply-templates select=\"col2\" />\n", "    <xsl:apply-templates select=\"col3\" />\n",
                        "  </TR></TBODY>\n"});
  s += Template("col1", {"  <TD ALIGN=\"left\">\n", "    <xsl:apply-templates />\n", "  </TD>\n"});
  for (const char* m : {"col2", "col3"})
    s += Template(m, {"  <TD ALIGN=\"right\">\n", "    <xsl:apply-templates />\n", "  </TD>\n"});
  s += "</xsl:stylesheet>\n";
  return s;
}
}  // namespace

// Fails only when the path is missing or the write fails. Both set status to -1, which ends
// RunAssessment's stage loop.
bool LcaCalculation::WriteStyleSheet(LcaLog& log, int& status) {
  if (styleSheetPath.empty()) {
    log.Add("XLS file not specified. Aborting.", 3, 5);
    status = -1;
    return false;
  }
  if (!plat::ReplaceFileContents(styleSheetPath, StyleSheetText())) {
    log.Add("An error occurred while opening the style sheet. Aborting.", 3, 5);
    status = -1;
    return false;
  }
  return true;
}

// ---- XML report --------------------------------------------------------------------------------

namespace {
// Collects the report text. Table opens a data_table and writes its header row, Row adds one row,
// and End closes the table, so each Table needs exactly one End. Arguments go in as given, so
// callers must escape any text that needs it.
struct Xml {
  std::string o;
  void Table(const std::string& head, const char* h1, const std::string& h2, const std::string& h3) {
    o += "<data_table head=\"" + head + "\">\n";
    o += "\t<hrow>\n\t\t<hcol1>" + std::string(h1) + "</hcol1>\n\t\t<hcol2>" + h2 + "</hcol2>\n\t\t<hcol3>" + h3 +
         "</hcol3>\n\t</hrow>\n";
  }
  void Row(const std::string& a, const std::string& b, const std::string& c) {
    o += "\t<row>\n\t\t<col1>" + a + "</col1>\n\t\t<col2>" + b + "</col2>\n\t\t<col3>" + c + "</col3>\n\t</row>\n";
  }
  void End() { o += "</data_table>\n"; }
};
}  // namespace

// Writes XML that refers to the style sheet by styleSheetName. Header tables come first, built
// from runLog's header lines. They are followed by tables of building elements, materials,
// left-out items, the main process's exchanges and the effects.
bool LcaCalculation::WriteXmlReport(const LcaLog& runLog, LcaLog& log, int& status) {
  // Every failure reported through this lambda is logged to log, sets status to -1 and returns
  // false.
  auto fail = [&](const char* line) {
    log.Add(line, 3, 5);
    status = -1;
    return false;
  };
  if (outputPath.empty()) return fail("XML file not specified. Aborting.");
  if (styleSheetName.empty()) return fail("XLS file not specified. Aborting.");
  Xml x;
  // The prolog declares ISO-8859-1, so every byte above 127 in the text is read as one Latin-1
  // character.
  x.o = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n";
  x.o += "<?xml-stylesheet type=\"text/xsl\" href=\"" + Escape(styleSheetName) + "\" ?>\n";
  x.o += "<ECORBresults>\n";
  // Without a main process the output file is emptied and false is returned. This function leaves
  // status as MainProcess left it.
  LcaProcess* main = MainProcess(log, status);
  if (!main) {
    (void)plat::ReplaceFileContents(outputPath, "");
    return false;
  }
  // Header tables from the log's header lines.
  {
    // The same state machine as LcaLog::WriteHtml, applied only to the header lines and writing
    // hdr_table, hdr_row and two hdr_col elements. State 1 has a table open, 2 a row with its
    // first column, and 3 a row with both. The local copy lets a sentinel be appended without
    // touching the log. A level-2 line followed by another level-2 line gets an empty second
    // column.
    std::vector<LogLine> lines;
    for (const LogLine& l : runLog.Lines())
      if (l.flags & kToHeader) lines.push_back(l);
    lines.push_back({"", 0, 0});
    const std::string TE = "<hdr_table head=\"(empty header)\">\n", TC = "</hdr_table>\n", RO = "  <hdr_row>\n",
                      RC = "  </hdr_row>\n", C1E = "    <hdr_col1></hdr_col1>\n", C2E = "    <hdr_col2></hdr_col2>\n";
    auto TH = [](const std::string& t) { return "<hdr_table head=\"" + Escape(t) + "\">\n"; };
    auto C1 = [](const std::string& t) { return "    <hdr_col1>" + Escape(t) + "</hdr_col1>\n"; };
    auto C2 = [](const std::string& t) { return "    <hdr_col2>" + Escape(t) + "</hdr_col2>\n"; };
    int state = 0;
    std::string& o = x.o;
    for (const LogLine& l : lines) {
      const int lv = l.level;
      switch (state) {
        // A level-3 value with no level-2 text before it gets an empty first column.
        case 0:
          if (lv == 1) o += TH(l.text), state = 1;
          else if (lv == 2) o += TE + RO + C1(l.text), state = 2;
          else if (lv == 3) o += TE + RO + C1E + C2(l.text), state = 3;
          break;
        case 1:
          if (lv == 0) o += TC;
          else if (lv == 1) o += TC + TH(l.text);
          else if (lv == 2) o += RO + C1(l.text), state = 2;
          else o += RO + C1E + C2(l.text), state = 3;
          break;
        case 2:
          if (lv == 0) o += C2E + RC + TC;
          else if (lv == 1) o += C2E + RC + TC + TH(l.text), state = 1;
          else if (lv == 2) o += C2E + RC + RO + C1(l.text);
          else o += C2(l.text), state = 3;
          break;
        case 3:
          if (lv == 0) o += RC + TC;
          else if (lv == 1) o += RC + TC + TH(l.text), state = 1;
          else if (lv == 2) o += RC + RO + C1(l.text), state = 2;
          else o += RC + RO + C1E + C2(l.text);
          break;
      }
    }
  }
  const std::string area = "Area [m\xB2]";
  // Writes nothing for an empty list. Otherwise it writes one row per item, with the item's total
  // in the area column.
  auto elements = [&](const std::vector<InventoryItem>& list, const char* head, bool pv) {
    if (list.empty()) return;
    x.Table(head, "Building element", area, "Lifetime [y]");
    for (const InventoryItem& it : list) {
      // An element shows its lifetime as stored, also one the assessment left out.
      const bool element = !pv && it.key && it.key->IsKindOf(BuildingElement::kType);
      const std::string life = element ? FormatFixed2(KeyLifetime(it.key)) : "(data not available)";
      x.Row(Escape(KeyName(it.key)), FormatFixed2(it.total), life);
    }
    x.End();
  };
  elements(constructions, "Building elements - Constructions", false);
  elements(windoors, "Building elements - Windows and doors", false);
  elements(pvMaterials, "Building elements - PV elements", true);
  if (!materials.empty()) {
    x.Table("Building materials", "Material name", "Annual consumption", "Unit");
    for (const InventoryItem& it : materials) x.Row(Escape(KeyName(it.key)), FormatFixed2(it.total), Escape(KeyUnit(it.key)));
    x.End();
  }
  if (!leftOut.empty()) {
    // The head counts the left-out items. Each item's amount is already text and is only escaped.
    x.Table("Left out of the assessment: " + std::to_string(leftOut.size()), "Material or layer", "Left out because",
            "Annual consumption");
    for (const LeftOutItem& l : leftOut) x.Row(Escape(l.name), Escape(l.reason), Escape(l.amount));
    x.End();
  }
  // Unlike the element tables, these tables are written even when no row matches, with only their
  // header row.
  auto exchanges = [&](const char* head, const char* amount, auto&& rows) {
    x.Table(head, "Material name", amount, "Unit");
    rows();
    x.End();
  };
  auto row = [&](const LcaExchange& e) { x.Row(Escape(e.name), FormatFixed2(e.amount), Escape(e.unitName)); };
  // Raw exchanges of type 10 fill the primary table, and those of type 20 the secondary one.
  for (int code : {10, 20})
    exchanges(code == 10 ? "Primary resources" : "Secondary resources", "Annual consumption", [&] {
      for (const LcaExchange& e : main->raw)
        if (e.type == code) row(e);
    });
  // Energy sources are all direct exchanges, followed by raw exchanges of type 30 or 40.
  exchanges("Energy sources", "Annual consumption", [&] {
    for (const LcaExchange& e : main->direct) row(e);
    for (const LcaExchange& e : main->raw)
      if (e.type == 30 || e.type == 40) row(e);
  });
  const char* media[] = {"Emissions to air", "Emissions to water", "Emissions to soil"};
  // Emissions of type 10, 20 and 30 go to the air, water and soil tables, in that order.
  for (int m = 0; m < 3; ++m)
    exchanges(media[m], "Annual production", [&] {
      for (const LcaExchange& e : main->emissions)
        if (e.type == 10 * (m + 1)) row(e);
    });
  // Writes one table per effect: each contribution with its percentage in fixed form and its
  // amount in exponent form. A summary row with the effect's total closes the table.
  for (const LcaEffect& ef : effects) {
    x.Table("Environmental effects - " + Escape(ef.name), "Contributions", "Relative contribution [%]",
            ef.unit.empty() ? std::string("(unit not available)") : Escape(EffectUnitText(ef.unit)));
    // A contribution without an exchange gets an empty name.
    for (const LcaContribution& c : ef.contributions)
      x.Row(Escape(c.exchange ? c.exchange->name : std::string()), FormatFixed2(c.percent), FormatExp2(c.amount));
    x.o += "\t<srow>\n\t\t<hcol1>Environmental effect</hcol1>\n\t\t<hcol2></hcol2>\n\t\t<hcol3>" + FormatExp2(ef.value) +
           "</hcol3>\n\t</srow>\n";
    x.End();
  }
  x.o += "</ECORBresults>\n";
  if (!plat::ReplaceFileContents(outputPath, x.o)) return fail("An error occurred while opening the output file. Aborting.");
  return true;
}

}  // namespace lca
