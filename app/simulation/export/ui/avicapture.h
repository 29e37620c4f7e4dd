#pragma once
// Records a window's picture, frame by frame, into an AVI video with a text stamped into the
// top left corner of each frame. The sun and shadow view owns one and adds a frame with its
// date and hour at every animation step.
#include <QString>

#include <memory>

#include "avifile.h"

class QImage;
class QWidget;

// A window's picture as a packed 8- or 24-bit bitmap.
vexo::PackedDib DibFromImage(const QImage& image, int bitsPerPixel);

class CAVIFile {
 public:
  // The frame size every frame must have; -1 takes it from the first picture.
  explicit CAVIFile(int width = -1, int height = -1);
  virtual ~CAVIFile();
  CAVIFile(const CAVIFile&) = delete;
  CAVIFile& operator=(const CAVIFile&) = delete;

  // Asks for the file (the path as its default name) and creates it from a blank picture of the
  // window's size. False when cancelled, unavailable, or the file cannot be created.
  bool StartCapture(QWidget* window);
  // Captures the window, stamps `text` at 10, 10 and writes the frame, one second after the
  // one before. False unless recording; a frame of another size is dropped (false).
  virtual bool AddFrame(QWidget* window, const QString& text);
  // Completes the file and puts it in place; the frame count returns to 0.
  void Close();
  // Closes a recording, asks for an AVI file and opens it with the desktop's player.
  void ViewCapture(QWidget* owner);
  virtual bool IsAvailable() const { return available_; }

  bool IsRecording() const { return recording_; }
  int FrameCount() const { return frameCount_; }
  // The file's path; the sun view gives it the project's folder and name without extension.
  const QString& Path() const { return path_; }
  void SetPath(const QString& path) { path_ = path; }

 private:
  bool CreateStream(QWidget* window);

  QString path_;
  int width_, height_;
  int frameCount_ = 0;
  bool available_ = true;
  bool recording_ = false;
  std::unique_ptr<vexo::AviWriter> writer_;
};
