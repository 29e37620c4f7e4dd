// The AVI writer through the files it writes: their RIFF structure read back, and a video
// player's own reader where one is installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "avifile.h"
#include "platform/run_program.h"

namespace {

namespace fs = std::filesystem;

// Copies the four bytes at `at` into a 32-bit value in the machine's byte order. On a
// little-endian machine this matches the little-endian fields of RIFF.
std::uint32_t U32(const std::string& s, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

// The chunks of a RIFF file as tag paths ("RIFF/LIST:hdrl/avih") with their data offset and size.
struct Chunk {
  std::string path;
  std::size_t at, size;
};
// Walks the chunks from `from` up to `to`. Each chunk has a 4-byte tag and a 4-byte size. `at` is
// the offset just past that 8-byte header. For RIFF and LIST chunks, `at` points at their 4-byte
// type, which is joined to the tag after a colon, and the children are read from `from + 12`. For
// example, a RIFF of size N at 0 becomes "RIFF:AVI " at 8, and its children span 12 to 8 + N.
void ReadChunks(const std::string& s, std::size_t from, std::size_t to, const std::string& parent, std::vector<Chunk>& out) {
  while (from + 8 <= to) {
    std::string tag = s.substr(from, 4);
    const std::size_t size = U32(s, from + 4);
    // A failed ASSERT here only leaves this call. Reading of the overrunning list stops, and the
    // test is marked failed.
    ASSERT_LE(from + 8 + size, to) << "chunk " << tag << " runs past its list";
    if (tag == "RIFF" || tag == "LIST") {
      tag += ":" + s.substr(from + 8, 4);
      out.push_back({parent + tag, from + 8, size});
      ReadChunks(s, from + 12, from + 8 + size, parent + tag + "/", out);
    } else {
      out.push_back({parent + tag, from + 8, size});
    }
    // Chunks of odd size carry one pad byte. A 5-byte chunk advances 8 + 5 + 1 = 14.
    from += 8 + size + (size & 1);
  }
}

std::vector<std::uint32_t> Picture(int w, int h, std::uint32_t colour) { return std::vector<std::uint32_t>(w * h, colour); }

// Packs a single-colour picture as an 8-bit DIB. The source row stride is 4 * w bytes.
vexo::PackedDib Frame(int w, int h, std::uint32_t colour) {
  const std::vector<std::uint32_t> px = Picture(w, h, colour);
  return vexo::DibFromBitmap(px.data(), w, h, 4 * w, 8);
}

TEST(AviWriter, ThreePicturesLastOneSecondEach) {
  const fs::path dir = plat::testing::TestFolder("vexo-avi", "three");
  const fs::path target = dir / "sun.avi";
  vexo::AviWriter avi;
  // The first frame only sets the format: size and depth.
  ASSERT_TRUE(avi.Create(target, Frame(33, 20, 0xffffff)));
  EXPECT_FALSE(fs::exists(target)) << "the file appears only when complete";
  const std::uint32_t colours[] = {0xff0000, 0x00ff00, 0x0000ff};
  // Pictures at sample positions 0, 10 and 20.
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(avi.Write(10L * k, Frame(33, 20, colours[k])));
  EXPECT_FALSE(avi.Write(30, Frame(34, 20, 0))) << "a frame of another size";
  EXPECT_FALSE(avi.Write(5, Frame(33, 20, 0))) << "a position already written";
  ASSERT_TRUE(avi.Close());

  const std::string s = plat::testing::ReadText(target);
  std::vector<Chunk> chunks;
  ReadChunks(s, 0, s.size(), "", chunks);
  // RIFF, hdrl, avih, strl, then strh and strf, then movi, 21 samples, and idx1.
  ASSERT_EQ(chunks.size(), 1u + 1 + 1 + 1 + 2 + 1 + 21 + 1);
  ASSERT_EQ(chunks[0].path, "RIFF:AVI ");
  EXPECT_EQ(chunks[0].at + chunks[0].size, s.size());
  const auto find = [&](const std::string& path) {
    for (const Chunk& c : chunks)
      if (c.path == path) return c;
    ADD_FAILURE() << path;
    return Chunk{};
  };
  const Chunk avih = find("RIFF:AVI /LIST:hdrl/avih");
  // 100000 µs per sample is 10 samples a second. Pictures 10 apart therefore last one second each.
  EXPECT_EQ(U32(s, avih.at), 100000u) << "microseconds per sample";
  // Positions 0 to 20: the last picture gets its own sample.
  EXPECT_EQ(U32(s, avih.at + 16), 21u) << "samples";
  EXPECT_EQ(U32(s, avih.at + 32), 33u);
  EXPECT_EQ(U32(s, avih.at + 36), 20u);
  const Chunk strh = find("RIFF:AVI /LIST:hdrl/LIST:strl/strh");
  EXPECT_EQ(s.substr(strh.at, 4), "vids");
  EXPECT_EQ(U32(s, strh.at + 20), 1u) << "scale";
  EXPECT_EQ(U32(s, strh.at + 24), 10u) << "rate";
  EXPECT_EQ(U32(s, strh.at + 32), 21u) << "length";
  const Chunk strf = find("RIFF:AVI /LIST:hdrl/LIST:strl/strf");
  // A 40-byte header followed by 256 four-byte palette entries.
  ASSERT_EQ(strf.size, 40u + 4 * 256);
  EXPECT_EQ(U32(s, strf.at + 4), 33u);
  EXPECT_EQ(s[strf.at + 14], 8) << "bits per pixel";
  // 33 one-byte pixels round up to 36, so the image is 36 * 20 = 720 bytes.
  const std::uint32_t row = 36, image = row * 20;  // rows padded to 4 bytes
  EXPECT_EQ(U32(s, strf.at + 20), image);

  // The samples: pictures at 0, 10 and 20, empty samples between them; the index says so.
  std::vector<std::size_t> sizes;
  for (const Chunk& c : chunks)
    if (c.path == "RIFF:AVI /LIST:movi/00db") sizes.push_back(c.size);
  ASSERT_EQ(sizes.size(), 21u);
  const Chunk idx = find("RIFF:AVI /idx1");
  ASSERT_EQ(idx.size, 21u * 16);
  const Chunk movi = find("RIFF:AVI /LIST:movi");
  for (std::size_t k = 0; k < 21; ++k) {
    const bool picture = k % 10 == 0;
    EXPECT_EQ(sizes[k], picture ? image : 0u) << k;
    // Index entries are 16 bytes: tag, flags, offset, size. Only picture samples are key frames.
    EXPECT_EQ(U32(s, idx.at + 16 * k + 4), picture ? 0x10u : 0u) << "key frame flag of " << k;
    EXPECT_EQ(U32(s, idx.at + 16 * k + 12), sizes[k]);
    // The offset counts from the list's type, as the format's readers expect.
    const std::size_t chunk = movi.at + U32(s, idx.at + 16 * k + 8);
    EXPECT_EQ(s.substr(chunk, 4), "00db");
    EXPECT_EQ(U32(s, chunk + 4), sizes[k]);
  }
  // The second picture is pure green on the palette: every pixel names that colour.
  const std::size_t green = movi.at + U32(s, idx.at + 16 * 10 + 8) + 8;
  const std::uint8_t index = static_cast<std::uint8_t>(s[green]);
  EXPECT_EQ(vexo::FramePalette()[index], 0x00ff00u);
  const std::uint32_t entry = U32(s, strf.at + 40 + 4 * index);
  EXPECT_EQ(entry, 0x00ff00u) << "colour table entries are blue, green, red, 0";
}

TEST(AviWriter, AFailedRecordingLeavesTheEarlierFileWhole) {
  const fs::path dir = plat::testing::TestFolder("vexo-avi", "keep");
  const fs::path target = dir / "old.avi";
  {
    // An earlier file at the target path, which the failed recording must not touch.
    std::FILE* f = std::fopen(target.c_str(), "wb");
    std::fputs("earlier", f);
    std::fclose(f);
  }
  {
    vexo::AviWriter avi;
    ASSERT_TRUE(avi.Create(target, Frame(8, 8, 0)));
    ASSERT_TRUE(avi.Write(0, Frame(8, 8, 0)));
  }  // dropped without Close
  EXPECT_EQ(plat::testing::ReadText(target), "earlier");
  // Only old.avi remains in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no left-over new file";
  vexo::AviWriter none;
  // Create fails when the folder does not exist. Close then fails on a writer that never started.
  EXPECT_FALSE(none.Create(dir / "missing-folder" / "x.avi", Frame(8, 8, 0)));
  EXPECT_FALSE(none.Close());
}

TEST(DibFromBitmap, PacksRowsBottomUpOnTheFixedPalette) {
  // 3 x 2 picture: top row red, white, black; bottom row grey 128 and two near-blue pixels.
  const std::vector<std::uint32_t> px = {0xffff0000, 0xffffffff, 0xff000000, 0xff808080, 0xff0000f0, 0xff1010ff};
  // 3 pixels of 4 bytes give a source stride of 12.
  const vexo::PackedDib dib = vexo::DibFromBitmap(px.data(), 3, 2, 12, 8);
  // Each 3-pixel row pads to 4 bytes, so the 2 rows take 8 bytes after the header and palette.
  ASSERT_EQ(dib.bytes.size(), 40u + 1024 + 8);
  EXPECT_EQ(dib.Width(), 3);
  EXPECT_EQ(dib.Height(), 2);
  EXPECT_EQ(dib.Colours(), 256);
  EXPECT_EQ(dib.ImageSize(), 8u);
  // Rows are stored bottom-up. Stored row 1 is the picture's top row, and `row * 4 + x` uses the
  // padded width.
  const auto colour = [&](int row, int x) { return vexo::FramePalette()[dib.Bits()[row * 4 + x]]; };
  EXPECT_EQ(colour(1, 0), 0xff0000u);
  EXPECT_EQ(colour(1, 1), 0xffffffu);
  EXPECT_EQ(colour(1, 2), 0x000000u);
  const std::uint32_t grey = colour(0, 0);
  EXPECT_EQ(grey & 0xff, grey >> 16) << "a grey stays grey";
  EXPECT_NEAR(static_cast<int>(grey & 0xff), 128, 4);
  // Both near-blue pixels map to the palette's pure blue.
  EXPECT_EQ(colour(0, 1), 0x0000ffu);
  EXPECT_EQ(colour(0, 2), 0x0000ffu);
  // At 24 bits, a row is 9 bytes padded to 12. The top row comes second, at byte 12.
  const vexo::PackedDib rgb = vexo::DibFromBitmap(px.data(), 3, 2, 12, 24);
  ASSERT_EQ(rgb.bytes.size(), 40u + 24);
  EXPECT_EQ(rgb.Bits()[12 + 2], 0xff) << "red of the top left pixel, last of blue, green, red";
  // A depth of 4 bits, or a zero width, gives an empty DIB.
  EXPECT_TRUE(vexo::DibFromBitmap(px.data(), 3, 2, 12, 4).Empty());
  EXPECT_TRUE(vexo::DibFromBitmap(px.data(), 0, 2, 12, 8).Empty());
}

// A video player's reader agrees on the frame size and the number of frames.
TEST(AviWriter, PlayersReadTheVideo) {
  const char* probe = "/usr/bin/ffprobe";
  if (!fs::exists(probe)) GTEST_SKIP() << "ffprobe is not installed";
  const fs::path dir = plat::testing::TestFolder("vexo-avi", "probe");
  vexo::AviWriter avi;
  ASSERT_TRUE(avi.Create(dir / "day.avi", Frame(64, 48, 0)));
  // Pictures at 0, 10, 20 and 30, each in a different colour.
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(avi.Write(10L * k, Frame(64, 48, 0x203040 * (k + 1))));
  ASSERT_TRUE(avi.Close());
  // RunProgram leaves the program's output in stdout.txt and stderr.txt in `dir`.
  ASSERT_EQ(plat::testing::RunProgram(probe, {"-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
                                              "stream=codec_name,width,height,nb_frames,nb_read_packets,r_frame_rate",
                                              "-of", "default=noprint_wrappers=1", (dir / "day.avi").string()},
                                      dir),
            0)
      << plat::testing::ReadText(dir / "stderr.txt");
  const std::string out = plat::testing::ReadText(dir / "stdout.txt");
  EXPECT_NE(out.find("codec_name=rawvideo"), std::string::npos) << out;
  EXPECT_NE(out.find("width=64\n"), std::string::npos) << out;
  EXPECT_NE(out.find("height=48\n"), std::string::npos) << out;
  EXPECT_NE(out.find("r_frame_rate=10/1"), std::string::npos) << out;
  // Samples 0 to 30 make 31 frames.
  EXPECT_NE(out.find("nb_frames=31\n"), std::string::npos) << "4 pictures, one second each: " << out;
  EXPECT_TRUE(plat::testing::ReadText(dir / "stderr.txt").empty());
}

}  // namespace
