// The recorder of a window's animation, driven through a real widget on the offscreen platform.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

#include <cstring>

#include "avicapture.h"
#include "platform/run_program.h"
#include "vexoui/questions.h"

namespace {

namespace fs = std::filesystem;

// Reads four bytes at `at` in the machine's byte order and returns 0 when fewer than four remain,
// so a short file fails the comparisons rather than being read past its end.
std::uint32_t U32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  if (at + 4 <= s.size()) std::memcpy(&v, s.data() + at, 4);
  return v;
}

// Takes the place of the desktop's file handler and records each URL it is asked to open.
class Opened : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls.push_back(url); }
};

TEST(CAVIFile, RecordsStampedFramesOfTheFirstSize) {
  const fs::path dir = plat::testing::TestFolder("vexo-avicapture", "record");
  QLabel view;
  view.setAutoFillBackground(true);
  view.setStyleSheet("background: white");
  view.resize(160, 90);
  view.show();
  // The expected width and height are taken from a grab, so any screen scaling is already
  // included.
  const QSize picture = view.grab().size();  // device pixels

  CAVIFile avi;
  avi.SetPath(QString::fromStdString((dir / "project").string()));
  vui::ScriptedQuestions script;
  // No answer is scripted, so the file question is cancelled and nothing is recorded; the question
  // still shows the default path.
  EXPECT_FALSE(avi.StartCapture(&view)) << "cancelled";
  EXPECT_FALSE(avi.IsRecording());
  ASSERT_EQ(script.asked().size(), 1u);
  EXPECT_EQ(script.asked()[0].text, avi.Path()) << "the path is the default name";

  const QString file = QString::fromStdString((dir / "sun.avi").string());
  script.answerFile(file);
  ASSERT_TRUE(avi.StartCapture(&view));
  EXPECT_TRUE(avi.IsRecording());
  EXPECT_EQ(avi.FrameCount(), 0) << "the blank picture only sets the format";
  for (const char* text : {"21.6 6:00", "21.6 7:00", "21.6 8:00"}) EXPECT_TRUE(avi.AddFrame(&view, text));
  // Growing the window by 10 pixels after three frames gives a frame whose size differs from the
  // first one.
  view.resize(170, 90);
  EXPECT_FALSE(avi.AddFrame(&view, "21.6 9:00")) << "a frame of another size is dropped";
  EXPECT_TRUE(avi.IsAvailable()) << "a dropped frame is no failure";
  EXPECT_EQ(avi.FrameCount(), 3);
  avi.Close();
  EXPECT_FALSE(avi.IsRecording());
  EXPECT_FALSE(avi.AddFrame(&view, "after")) << "not recording";

  const std::string s = plat::testing::ReadText(dir / "sun.avi");
  ASSERT_GT(s.size(), 300u);
  EXPECT_EQ(s.substr(0, 4), "RIFF");
  EXPECT_EQ(U32(s, 48), 21u) << "three pictures at 0, 10 and 20";
  EXPECT_EQ(U32(s, 64), static_cast<std::uint32_t>(picture.width()));
  EXPECT_EQ(U32(s, 68), static_cast<std::uint32_t>(picture.height()));

  // The text is stamped in the top left corner: the first picture has dark pixels there and
  // none in the bottom right corner.
  const std::size_t movi = s.find("movi");
  ASSERT_NE(movi, std::string::npos);
  // The first picture's pixel bytes are taken to start 12 bytes after the position of the "movi"
  // tag.
  const std::size_t bits = movi + 4 + 8;
  const int width = static_cast<int>(U32(s, 64)), height = static_cast<int>(U32(s, 68));
  // Rows are padded to a multiple of four bytes, so a width of 161 gives a row of 164.
  const int row = (width + 3) / 4 * 4;
  const auto dark = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        // Rows are stored bottom-up, hence height - 1 - y; each byte is a palette index, and the
        // low byte of its palette entry under 100 counts the pixel as dark.
        const auto index = static_cast<std::uint8_t>(s[bits + static_cast<std::size_t>(height - 1 - y) * row + x]);
        if ((vexo::FramePalette()[index] & 0xff) < 100) ++n;
      }
    return n;
  };
  EXPECT_GT(dark(10, 10, 80, 30), 5);
  EXPECT_EQ(dark(width - 40, height - 30, width, height), 0);

  // A video player's reader sees the recording as it was made.
  const char* probe = "/usr/bin/ffprobe";
  // Without ffprobe the test is skipped here, after all the checks above have already run.
  if (!fs::exists(probe)) GTEST_SKIP() << "ffprobe is not installed";
  ASSERT_EQ(plat::testing::RunProgram(probe, {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                              "stream=width,height,nb_frames", "-of", "default=noprint_wrappers=1",
                                              (dir / "sun.avi").string()},
                                      dir),
            0);
  EXPECT_EQ(plat::testing::ReadText(dir / "stdout.txt"),
            "width=" + std::to_string(width) + "\nheight=" + std::to_string(height) + "\nnb_frames=21\n");
}

TEST(CAVIFile, ViewingClosesTheRecordingAndOpensTheChosenFile) {
  const fs::path dir = plat::testing::TestFolder("vexo-avicapture", "view");
  QLabel view;
  view.resize(64, 48);
  // The recorder is fixed to the size the window grabs at.
  CAVIFile avi(view.grab().width(), view.grab().height());
  Opened opened;
  // File URLs go to `opened`, so no real viewer is started.
  QDesktopServices::setUrlHandler("file", &opened, "open");
  vui::ScriptedQuestions script;
  const QString file = QString::fromStdString((dir / "a.avi").string());
  script.answerFile(file);
  ASSERT_TRUE(avi.StartCapture(&view));
  ASSERT_TRUE(avi.AddFrame(&view, "1"));
  // A second answer is needed because viewing asks for a file again.
  script.answerFile(file);
  avi.ViewCapture(&view);
  QDesktopServices::unsetUrlHandler("file");
  EXPECT_FALSE(avi.IsRecording());
  EXPECT_TRUE(fs::exists(dir / "a.avi")) << "closed and in place before it is opened";
  ASSERT_EQ(opened.urls.size(), 1);
  EXPECT_EQ(opened.urls[0].toLocalFile(), file);

  // A recorder fixed at 10 by 10 must refuse a 64 by 48 window.
  CAVIFile fixed(10, 10);
  script.answerFile(file);
  EXPECT_FALSE(fixed.StartCapture(&view)) << "a window of another size than the fixed one";
  EXPECT_FALSE(fixed.IsRecording());
}

}  // namespace

#include "test_avicapture.moc"
