#pragma once
// Which form and format a model file has, from its first 64 KB, without reading the model.

struct ModelFileInfo {
  int status;  // 0 nothing, 1 FILE_DESCRIPTION found, 2 XML root format read, 3 format unreadable
  int kind;    // 0 not recognised, 1 XML form, 2 text form
  int format;  // file format number (status 2), else 0
  int version[4];  // major, minor, build, revision; -1 when absent
  char producer[32];
  char note[32];
  char description[96];
};

// False when the path is null or empty or the file cannot be read; the record is reset in
// every case (numbers 0, versions -1, texts empty).
bool ProbeFileFormat(const char* path, ModelFileInfo* info);
// The same analysis of bytes in memory.
void ProbeFileBuffer(const char* data, int size, ModelFileInfo* info);
