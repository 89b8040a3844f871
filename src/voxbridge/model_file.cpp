/*
 * Parses the model file by walking a bounds-checked cursor over the bytes: magic, eleven header
 * integers, mel filters, vocabulary, then tensor records until the bytes run out. Every read goes
 * through Cursor::bytes, which throws before it would pass the end, and each count is
 * range-checked before it sizes an allocation. Tensors point into the parsed bytes, so they are
 * valid only while their ModelFile lives. Only an object made by open owns a mapping and unmaps it
 * in its destructor.
 */
#include "model_file.h"

#include "error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace voxbridge {

namespace {

constexpr uint32_t kMagic = 0x67676d6c;  // "ggml" read as a little-endian int32

// Generous bounds that every published model stays far inside; they keep a hostile header
// from asking for absurd allocations before the tensors are even looked at.
constexpr int32_t kMaxVocab = 1 << 20;
constexpr int32_t kMaxCtx = 1 << 16;
constexpr int32_t kMaxState = 1 << 15;
constexpr int32_t kMaxLayers = 1024;
constexpr int32_t kMaxMels = 1024;
constexpr int32_t kMaxFftBins = 1 << 14;
constexpr int32_t kMaxName = 1024;
constexpr int32_t kMaxTokenBytes = 1 << 16;

// A forward-only reader. pos_ never passes n_ because bytes compares the request with left(), and
// that comparison cannot overflow the way pos_ + n could.
class Cursor {
 public:
  Cursor(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  size_t left() const { return n_ - pos_; }
  size_t pos() const { return pos_; }
  bool atEnd() const { return pos_ == n_; }
  int32_t i32(const char* what) {
    // memcpy avoids an unaligned load; the value comes out in host byte order.
    int32_t v;
    std::memcpy(&v, bytes(4, what), 4);
    return v;
  }
  const uint8_t* bytes(size_t n, const char* what) {
    if (n > left())
      throw Error(std::string("model file is truncated (") + what + ")");
    const uint8_t* r = p_ + pos_;
    pos_ += n;
    return r;
  }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
};

void checkRange(int32_t v, int32_t lo, int32_t hi, const char* what) {
  if (v < lo || v > hi)
    throw Error(std::string("model file has an invalid ") + what + " (" + std::to_string(v) + ")");
}

bool knownType(int32_t t) {
  // These are exactly the TensorType values, so a value outside the enum is rejected before the
  // cast in parseAll.
  return t == 0 || t == 1 || t == 2 || t == 6 || t == 8;
}

}  // namespace

const char* typeName(TensorType t) {
  switch (t) {
    case TensorType::F32: return "f32";
    case TensorType::F16: return "f16";
    case TensorType::Q4_0: return "q4_0";
    case TensorType::Q5_0: return "q5_0";
    case TensorType::Q8_0: return "q8_0";
  }
  return "?";
}

size_t rowBytes(TensorType t, int64_t n) {
  switch (t) {
    case TensorType::F32: return size_t(n) * 4;
    case TensorType::F16: return size_t(n) * 2;
    // A block holds 32 values. Q4_0 uses a 2-byte scale plus 16 nibble bytes, 18 in all; Q5_0 adds
    // 4 bytes of fifth bits, 22 in all; Q8_0 uses 2 + 32 = 34. For example, a Q4_0 row of 384
    // values is 12 blocks, 216 bytes.
    case TensorType::Q4_0: return size_t(n / 32) * 18;
    case TensorType::Q5_0: return size_t(n / 32) * 22;
    case TensorType::Q8_0: return size_t(n / 32) * 34;
  }
  return 0;
}

std::unique_ptr<ModelFile> ModelFile::open(const std::string& path) {
  // O_CLOEXEC keeps the descriptor from leaking into child processes; it is closed as soon as the
  // mapping exists anyway.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw Error("cannot open model file " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw Error("model path is not a regular file: " + path);
  }
  std::unique_ptr<ModelFile> m(new ModelFile());
  m->size_ = size_t(st.st_size);
  if (m->size_ == 0) {
    ::close(fd);
    throw Error("model file is empty: " + path);
  }
  void* p = mmap(nullptr, m->size_, PROT_READ, MAP_PRIVATE, fd, 0);
  // errno is saved before close, which may overwrite it.
  int err = errno;
  ::close(fd);
  if (p == MAP_FAILED)
    throw Error("cannot map model file " + path + ": " + std::strerror(err));
  m->map_ = p;
  m->base_ = static_cast<const uint8_t*>(p);
  // map_ is already set, so if parsing throws, the unique_ptr's destructor still unmaps the file.
  m->parseAll();
  return m;
}

std::unique_ptr<ModelFile> ModelFile::parse(const uint8_t* data, size_t size) {
  std::unique_ptr<ModelFile> m(new ModelFile());
  // map_ stays null, so the destructor never unmaps bytes that belong to the caller.
  m->base_ = data;
  m->size_ = size;
  m->parseAll();
  return m;
}

ModelFile::~ModelFile() {
  if (map_) munmap(map_, size_);
}

const Tensor* ModelFile::find(const std::string& name) const {
  auto it = tensors_.find(name);
  return it == tensors_.end() ? nullptr : &it->second;
}

void ModelFile::parseAll() {
  Cursor c(base_, size_);
  if (uint32_t(c.i32("magic")) != kMagic)
    throw Error("not a GGML Whisper model file (wrong magic)");

  hp_.nVocab = c.i32("header");
  hp_.nAudioCtx = c.i32("header");
  hp_.nAudioState = c.i32("header");
  hp_.nAudioHead = c.i32("header");
  hp_.nAudioLayer = c.i32("header");
  hp_.nTextCtx = c.i32("header");
  hp_.nTextState = c.i32("header");
  hp_.nTextHead = c.i32("header");
  hp_.nTextLayer = c.i32("header");
  hp_.nMels = c.i32("header");
  hp_.ftype = c.i32("header");
  checkRange(hp_.nVocab, 1, kMaxVocab, "vocabulary size");
  checkRange(hp_.nAudioCtx, 1, kMaxCtx, "audio context");
  checkRange(hp_.nAudioState, 1, kMaxState, "audio width");
  // A head count may not exceed the width, and the check below also requires it to divide the
  // width exactly.
  checkRange(hp_.nAudioHead, 1, hp_.nAudioState, "audio head count");
  checkRange(hp_.nAudioLayer, 0, kMaxLayers, "audio layer count");
  checkRange(hp_.nTextCtx, 1, kMaxCtx, "text context");
  checkRange(hp_.nTextState, 1, kMaxState, "text width");
  checkRange(hp_.nTextHead, 1, hp_.nTextState, "text head count");
  checkRange(hp_.nTextLayer, 0, kMaxLayers, "text layer count");
  checkRange(hp_.nMels, 1, kMaxMels, "mel bin count");
  if (hp_.nAudioState % hp_.nAudioHead != 0 || hp_.nTextState % hp_.nTextHead != 0)
    throw Error("model file has a width that its head count does not divide");
  if (hp_.nAudioState != hp_.nTextState)
    throw Error("model file has different encoder and decoder widths");

  melBins_ = c.i32("mel filters");
  fftBins_ = c.i32("mel filters");
  checkRange(melBins_, 1, kMaxMels, "mel filter count");
  checkRange(fftBins_, 2, kMaxFftBins, "mel filter length");
  if (melBins_ != hp_.nMels)
    throw Error("model file has " + std::to_string(melBins_) + " mel filters for " +
                std::to_string(hp_.nMels) + " mel bins");
  // At most 1024 × 16384 floats (64 MiB), so nf·4 cannot overflow, and bytes confirms the data is
  // present before the vector grows.
  size_t nf = size_t(melBins_) * size_t(fftBins_);
  const uint8_t* f = c.bytes(nf * 4, "mel filters");
  melFilters_.resize(nf);
  // Copied into the vector because the filter bytes may sit at an unaligned offset.
  std::memcpy(melFilters_.data(), f, nf * 4);

  int32_t nTokens = c.i32("vocabulary");
  checkRange(nTokens, 1, hp_.nVocab, "token count");
  vocab_.reserve(size_t(nTokens));
  for (int32_t i = 0; i < nTokens; ++i) {
    int32_t len = c.i32("vocabulary");
    // A length of 0 is allowed and gives an empty token string.
    checkRange(len, 0, kMaxTokenBytes, "token length");
    const uint8_t* b = c.bytes(size_t(len), "vocabulary");
    vocab_.emplace_back(reinterpret_cast<const char*>(b), size_t(len));
  }

  // The loop stops only at the exact end of the bytes; any leftover that is too short for a full
  // record raises a truncation Error.
  while (!c.atEnd()) {
    Tensor t;
    t.nDims = c.i32("tensor header");
    int32_t nameLen = c.i32("tensor header");
    int32_t type = c.i32("tensor header");
    checkRange(t.nDims, 1, 4, "tensor dimension count");
    checkRange(nameLen, 1, kMaxName, "tensor name length");
    if (!knownType(type))
      throw Error("model file has a tensor of unsupported type " + std::to_string(type));
    t.type = TensorType(type);
    int64_t total = 1;
    for (int d = 0; d < t.nDims; ++d) {
      int32_t n = c.i32("tensor header");
      checkRange(n, 1, INT32_MAX, "tensor size");
      t.ne[d] = n;
      // The running element count is checked for overflow and capped at 2^40 after each dimension.
      if (__builtin_mul_overflow(total, int64_t(n), &total) || total > (int64_t(1) << 40))
        throw Error("model file has a tensor whose size overflows");
    }
    t.name.assign(reinterpret_cast<const char*>(c.bytes(size_t(nameLen), "tensor name")),
                  size_t(nameLen));
    // Block types are decoded whole blocks at a time, so their row length must split into 32-value
    // blocks.
    if (t.type != TensorType::F32 && t.type != TensorType::F16 && t.ne[0] % 32 != 0)
      throw Error("tensor " + t.name + " of type " + typeName(t.type) +
                  " has a row length that is not a multiple of 32");
    size_t rb = rowBytes(t.type, t.ne[0]);
    size_t nbytes;
    // rows() multiplies the outer dimensions; the byte total is overflow-checked before it is
    // compared with what remains.
    if (__builtin_mul_overflow(rb, size_t(t.rows()), &nbytes))
      throw Error("model file has a tensor whose size overflows");
    if (nbytes > c.left())
      throw Error("model file is truncated (tensor " + t.name + ")");
    t.offset = c.pos();
    t.data = c.bytes(nbytes, "tensor data");
    t.nbytes = nbytes;
    // Callers read f32 tensors directly as float pointers, so data that starts unaligned is
    // replaced by a heap copy owned by copies_. Each copy's address stays fixed even when the
    // vector grows.
    if (t.type == TensorType::F32 && reinterpret_cast<uintptr_t>(t.data) % alignof(float) != 0) {
      std::unique_ptr<float[]> copy(new float[size_t(t.elements())]);
      std::memcpy(copy.get(), t.data, nbytes);
      t.data = reinterpret_cast<const uint8_t*>(copy.get());
      copies_.push_back(std::move(copy));
    }
    // The name is copied first because t is moved into the map, and the message may still need it.
    std::string name = t.name;
    if (!tensors_.emplace(name, std::move(t)).second)
      throw Error("model file has the tensor " + name + " twice");
  }
}

}  // namespace voxbridge
