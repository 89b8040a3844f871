/*
 * Test helpers for files on disk: a self-deleting temporary directory, running the Python
 * generator and reference tools through the shell, and reading or writing raw bytes. Tools write
 * model, audio and reference files into a TempDir. readArrays then loads the reference's named
 * float matrices, and readBytes loads raw bytes that tests can edit and write back with
 * writeBytes. wavBytes builds a WAV image in memory with chosen header fields.
 */
#pragma once

// Helpers shared by the engine's tests: a temporary directory, the Python tools, and the
// reference's array file.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace vbtest {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "voxbridge-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place with a unique suffix and creates the directory, which
    // is why tmpl is a writable copy.
    path = mkdtemp(tmpl.data());
  }
  // Removes the directory and everything written into it.
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

inline void runTool(const std::string& script, const std::string& args) {
  // VOXBRIDGE_PYTHON and VOXBRIDGE_TOOLS_DIR must be defined by the build; the arguments reach the
  // shell unquoted.
  std::string cmd = std::string(VOXBRIDGE_PYTHON) + " " + VOXBRIDGE_TOOLS_DIR + "/" + script + " " + args;
  int rc = std::system(cmd.c_str());
  // A failing ASSERT here only returns from runTool; the calling test goes on afterwards.
  ASSERT_EQ(rc, 0) << cmd;
}

struct Array {
  int64_t rows = 0, cols = 0;
  std::vector<float> data;
};

inline std::map<std::string, Array> readArrays(const std::string& path) {
  std::map<std::string, Array> out;
  std::ifstream f(path, std::ios::binary);
  uint32_t len;
  // Each record is a uint32 name length, the name, uint32 rows and cols, then rows × cols float32,
  // all in host byte order. The loop ends when the next length cannot be read. For example, a 2 ×
  // 3 array named mel takes 4 + 3 + 8 + 24 = 39 bytes.
  while (f.read(reinterpret_cast<char*>(&len), 4)) {
    std::string name(len, '\0');
    f.read(name.data(), len);
    uint32_t rc[2];
    f.read(reinterpret_cast<char*>(rc), 8);
    Array a;
    a.rows = rc[0];
    a.cols = rc[1];
    a.data.resize(size_t(a.rows * a.cols));
    f.read(reinterpret_cast<char*>(a.data.data()), std::streamsize(a.data.size() * 4));
    // A repeated name keeps the later array.
    out[name] = std::move(a);
  }
  return out;
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // The extra parentheses keep this from parsing as a function declaration.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A WAV file with the given header fields and raw sample bytes.
inline std::vector<uint8_t> wavBytes(uint16_t format, uint16_t channels, uint32_t rate,
                                     uint16_t bits, const std::vector<uint8_t>& samples) {
  std::vector<uint8_t> b;
  auto put = [&](const void* p, size_t n) {
    b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  };
  auto u32 = [&](uint32_t v) { put(&v, 4); };
  auto u16 = [&](uint16_t v) { put(&v, 2); };
  put("RIFF", 4);
  // The RIFF size counts everything after its own field: 36 header bytes plus the data, e.g. 136
  // for 100 sample bytes.
  u32(uint32_t(36 + samples.size()));
  put("WAVE", 4);
  put("fmt ", 4);
  u32(16);
  u16(format);
  u16(channels);
  u32(rate);
  // Byte rate and block align use whole bytes per sample; 16-bit mono at 16000 Hz gives 32000 and
  // 2.
  u32(rate * channels * (bits / 8));
  u16(uint16_t(channels * (bits / 8)));
  u16(bits);
  put("data", 4);
  u32(uint32_t(samples.size()));
  put(samples.data(), samples.size());
  return b;
}

}  // namespace vbtest
