/*
 * Binds the model file's tensors to the network and runs it. The constructor looks up every tensor
 * by name and checks its shape. Vectors and small arrays become floats at load time, pointing into
 * the file when already F32 and otherwise into buffers kept in owned_; weight matrices stay in
 * their stored form as Weight. encode() runs the convolution stem and encoder blocks over one
 * window. Decoder computes each layer's cross-attention keys and values once from that output,
 * then appends self-attention keys and values to per-layer caches over successive step() calls, so
 * tokens must be fed in order.
 */
#include "whisper_model.h"

#include "error.h"
#include "kernels.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>

namespace voxbridge {

namespace {

std::string shapeText(const Tensor& t) {
  std::string s = "[";
  for (int d = 0; d < t.nDims; ++d) s += (d ? ", " : "") + std::to_string(t.ne[d]);
  return s + "]";
}

}  // namespace

WhisperModel::WhisperModel(std::unique_ptr<ModelFile> file)
    : file_(std::move(file)), vocab_(file_->vocabulary(), file_->hparams().nVocab) {
  const HParams& hp = hparams();
  const int64_t S = hp.nAudioState;
  // The last argument is the row length checked against ne[0]: the conv kernels are rows of 3
  // taps, and −1 skips the check for biases.
  conv1w_ = floats("encoder.conv1.weight", S * hp.nMels * 3, 3);
  conv1b_ = floats("encoder.conv1.bias", S, -1);
  conv2w_ = floats("encoder.conv2.weight", S * S * 3, 3);
  conv2b_ = floats("encoder.conv2.bias", S, -1);
  encPos_ = floats("encoder.positional_embedding", S * hp.nAudioCtx, S);
  for (int i = 0; i < hp.nAudioLayer; ++i)
    enc_.push_back(block("encoder.blocks." + std::to_string(i), false));
  lnPostW_ = vec("encoder.ln_post.weight", S);
  lnPostB_ = vec("encoder.ln_post.bias", S);
  decPos_ = floats("decoder.positional_embedding", S * hp.nTextCtx, S);
  tokenEmb_ = matrix("decoder.token_embedding.weight", hp.nVocab, S);
  for (int i = 0; i < hp.nTextLayer; ++i)
    dec_.push_back(block("decoder.blocks." + std::to_string(i), true));
  decLnW_ = vec("decoder.ln.weight", S);
  decLnB_ = vec("decoder.ln.bias", S);
}

// Any stored form of a tensor with n values (ne0 values per row when ne0 > 0) as floats.
const float* WhisperModel::floats(const std::string& name, int64_t n, int64_t ne0) {
  const Tensor* t = file_->find(name);
  if (!t) throw Error("model file lacks the tensor " + name);
  if (t->elements() != n || (ne0 > 0 && t->ne[0] != ne0))
    throw Error("tensor " + name + " has the shape " + shapeText(*t) + ", expected " +
                std::to_string(n) + " values");
  // F32 tensors are used in place, so the pointer refers to the file's own tensor data.
  if (t->type == TensorType::F32) return reinterpret_cast<const float*>(t->data);
  // A heap vector behind a unique_ptr keeps the returned pointer stable when owned_ grows.
  auto buf = std::make_unique<std::vector<float>>(size_t(n));
  size_t rb = rowBytes(t->type, t->ne[0]);
  for (int64_t r = 0; r < t->rows(); ++r)
    kernels().dequantRow(t->type, t->data + r * rb, buf->data() + r * t->ne[0], t->ne[0]);
  owned_.push_back(std::move(buf));
  return owned_.back()->data();
}

const float* WhisperModel::vec(const std::string& name, int64_t n) { return floats(name, n, n); }

Weight WhisperModel::matrix(const std::string& name, int64_t rows, int64_t cols) {
  const Tensor* t = file_->find(name);
  if (!t) throw Error("model file lacks the tensor " + name);
  // ne[0] is the fastest-varying dimension, so it must equal cols and ne[1] must equal rows; the
  // message lists them in that order.
  if (t->nDims != 2 || t->ne[0] != cols || t->ne[1] != rows)
    throw Error("tensor " + name + " has the shape " + shapeText(*t) + ", expected [" +
                std::to_string(cols) + ", " + std::to_string(rows) + "]");
  Weight w;
  w.type = t->type;
  w.data = t->data;
  w.rows = rows;
  w.cols = cols;
  // The stored bytes are kept as they are; type and rowBytes tell readers how to step through and
  // convert each row.
  w.rowBytes = rowBytes(t->type, cols);
  return w;
}

WhisperModel::Block WhisperModel::block(const std::string& p, bool cross) {
  const int64_t S = state();
  Block b{};
  b.attnLnW = vec(p + ".attn_ln.weight", S);
  b.attnLnB = vec(p + ".attn_ln.bias", S);
  auto attention = [&](const std::string& a) {
    Attention at;
    at.q = matrix(a + ".query.weight", S, S);
    at.qb = vec(a + ".query.bias", S);
    // Keys have no bias, and their callers pass nullptr in its place.
    at.k = matrix(a + ".key.weight", S, S);
    at.v = matrix(a + ".value.weight", S, S);
    at.vb = vec(a + ".value.bias", S);
    at.o = matrix(a + ".out.weight", S, S);
    at.ob = vec(a + ".out.bias", S);
    return at;
  };
  b.attn = attention(p + ".attn");
  // Only decoder blocks get cross-attention weights; encoder blocks leave those fields default.
  if (cross) {
    b.crossLnW = vec(p + ".cross_attn_ln.weight", S);
    b.crossLnB = vec(p + ".cross_attn_ln.bias", S);
    b.cross = attention(p + ".cross_attn");
  }
  b.mlpLnW = vec(p + ".mlp_ln.weight", S);
  b.mlpLnB = vec(p + ".mlp_ln.bias", S);
  b.mlp0 = matrix(p + ".mlp.0.weight", 4 * S, S);
  b.mlp0b = vec(p + ".mlp.0.bias", 4 * S);
  b.mlp2 = matrix(p + ".mlp.2.weight", S, 4 * S);
  b.mlp2b = vec(p + ".mlp.2.bias", S);
  return b;
}

std::vector<float> WhisperModel::encode(ThreadPool& pool, const float* mel,
                                        const Observer* obs) const {
  const HParams& hp = hparams();
  const int64_t S = state(), T = hp.nAudioCtx, F = windowFrames(), M = hp.nMels;
  const int64_t H = hp.nAudioHead, D = S / H;

  // Convolutions as products with their unfolded inputs; column c·3 + k holds input channel c
  // at time offset k − 1, the layout of the stored kernels.
  std::vector<float> cols(size_t(F * M * 3), 0.0f);
  // Slots stay zero where t + k − 1 falls outside the window, padding one frame on each side; for
  // example, t = 0, k = 0 reads frame −1.
  for (int64_t t = 0; t < F; ++t)
    for (int k = 0; k < 3; ++k) {
      int64_t s = t + k - 1;
      if (s < 0 || s >= F) continue;
      for (int64_t c = 0; c < M; ++c) cols[size_t((t * M + c) * 3 + k)] = mel[s * M + c];
    }
  std::vector<float> h1(size_t(F * S));
  // One product computes every output channel at every frame: F rows of M·3 unfolded inputs
  // against S kernel rows.
  gemmNT(pool, F, S, M * 3, cols.data(), M * 3, conv1w_, M * 3, h1.data(), S);
  for (int64_t t = 0; t < F; ++t)
    for (int64_t c = 0; c < S; ++c) h1[size_t(t * S + c)] += conv1b_[c];
  geluInPlace(pool, h1.data(), F * S);

  cols.assign(size_t(T * S * 3), 0.0f);
  for (int64_t t = 0; t < T; ++t)
    for (int k = 0; k < 3; ++k) {
      // Stride 2: output t reads frames 2t − 1, 2t and 2t + 1, so t = 1 reads frames 1, 2 and 3.
      int64_t s = 2 * t + k - 1;
      if (s < 0 || s >= F) continue;
      for (int64_t c = 0; c < S; ++c) cols[size_t((t * S + c) * 3 + k)] = h1[size_t(s * S + c)];
    }
  std::vector<float> x(size_t(T * S));
  gemmNT(pool, T, S, S * 3, cols.data(), S * 3, conv2w_, S * 3, x.data(), S);
  for (int64_t t = 0; t < T; ++t)
    for (int64_t c = 0; c < S; ++c) x[size_t(t * S + c)] += conv2b_[c];
  geluInPlace(pool, x.data(), T * S);
  for (int64_t i = 0; i < T * S; ++i) x[size_t(i)] += encPos_[i];
  // Swapping with empty vectors releases the unfolded buffers before the blocks allocate theirs.
  std::vector<float>().swap(cols);
  std::vector<float>().swap(h1);
  if (obs) (*obs)("encoder.embed", x.data(), T, S);

  std::vector<float> ln(size_t(T * S)), q(size_t(T * S)), k(size_t(T * S)), v(size_t(T * S)),
      o(size_t(T * S)), tmp(size_t(T * S)), mlp(size_t(T * 4 * S));
  const float scale = 1.0f / std::sqrt(float(D));
  // Pre-norm blocks: each sub-layer reads a layer-normed copy of x and adds its output back to x.
  for (size_t l = 0; l < enc_.size(); ++l) {
    const Block& b = enc_[l];
    layerNorm(pool, x.data(), T, S, b.attnLnW, b.attnLnB, ln.data());
    linear(pool, ln.data(), T, b.attn.q, b.attn.qb, q.data());
    linear(pool, ln.data(), T, b.attn.k, nullptr, k.data());
    linear(pool, ln.data(), T, b.attn.v, b.attn.vb, v.data());
    // Head h owns columns h·D to h·D + D − 1 of q, k, v and o, so heads run as independent tasks
    // that write disjoint columns.
    pool.run(int(H), [&](int h) {
      // thread_local keeps one T×T score buffer per thread, reused across heads and layers.
      thread_local std::vector<float> scores;
      scores.resize(size_t(T * T));
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, int(T), int(T), int(D), scale,
                  q.data() + h * D, int(S), k.data() + h * D, int(S), 0.0f, scores.data(), int(T));
      for (int64_t i = 0; i < T; ++i) softmaxInPlace(scores.data() + i * T, T);
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, int(T), int(D), int(T), 1.0f,
                  scores.data(), int(T), v.data() + h * D, int(S), 0.0f, o.data() + h * D, int(S));
    });
    linear(pool, o.data(), T, b.attn.o, b.attn.ob, tmp.data());
    for (int64_t i = 0; i < T * S; ++i) x[size_t(i)] += tmp[size_t(i)];

    layerNorm(pool, x.data(), T, S, b.mlpLnW, b.mlpLnB, ln.data());
    linear(pool, ln.data(), T, b.mlp0, b.mlp0b, mlp.data());
    geluInPlace(pool, mlp.data(), T * 4 * S);
    linear(pool, mlp.data(), T, b.mlp2, b.mlp2b, tmp.data());
    for (int64_t i = 0; i < T * S; ++i) x[size_t(i)] += tmp[size_t(i)];
    if (obs) (*obs)("encoder.block." + std::to_string(l), x.data(), T, S);
  }
  std::vector<float> out(size_t(T * S));
  layerNorm(pool, x.data(), T, S, lnPostW_, lnPostB_, out.data());
  if (obs) (*obs)("encoder.out", out.data(), T, S);
  return out;
}

Decoder::Decoder(const WhisperModel& model, ThreadPool& pool, const std::vector<float>& encoded)
    : m_(model), pool_(pool), S_(model.state()), ctx_(model.hparams().nTextCtx),
      encCtx_(model.hparams().nAudioCtx) {
  for (const auto& b : m_.dec_) {
    selfK_.emplace_back(size_t(ctx_ * S_));
    selfV_.emplace_back(size_t(ctx_ * S_));
    crossK_.emplace_back(size_t(encCtx_ * S_));
    crossV_.emplace_back(size_t(encCtx_ * S_));
    // Cross-attention keys and values depend only on the encoder output, so they are computed once
    // here and reused by every step.
    linear(pool_, encoded.data(), encCtx_, b.cross.k, nullptr, crossK_.back().data());
    linear(pool_, encoded.data(), encCtx_, b.cross.v, b.cross.vb, crossV_.back().data());
  }
  logits_.resize(size_t(m_.hparams().nVocab));
}

// out[n × S] = softmax(q Kᵀ / √D) V per head; with `causal`, query i sees keys 0 … keys − n + i.
void Decoder::attend(const float* q, int64_t n, const float* K, const float* V, int64_t keys,
                     bool causal, float* out) {
  const int64_t H = m_.hparams().nTextHead, D = S_ / H;
  const float scale = 1.0f / std::sqrt(float(D));
  const Kernels& kern = kernels();
  pool_.run(int(H), [&](int h) {
    // p is sized for all keys and allocated per head task; only the first visible entries are
    // used.
    std::vector<float> p(static_cast<size_t>(keys));
    for (int64_t i = 0; i < n; ++i) {
      // With 3 cached tokens and n = 2, keys is 5, so query 0 sees keys 0 to 3 and query 1 sees
      // keys 0 to 4.
      int64_t visible = causal ? keys - n + i + 1 : keys;
      const float* qi = q + i * S_ + h * D;
      for (int64_t j = 0; j < visible; ++j)
        p[size_t(j)] = kern.dot(qi, K + j * S_ + h * D, D) * scale;
      softmaxInPlace(p.data(), visible);
      float* oi = out + i * S_ + h * D;
      std::fill(oi, oi + D, 0.0f);
      for (int64_t j = 0; j < visible; ++j) {
        const float* vj = V + j * S_ + h * D;
        for (int64_t d = 0; d < D; ++d) oi[d] += p[size_t(j)] * vj[d];
      }
    }
  });
}

const std::vector<float>& Decoder::step(const std::vector<int>& tokens, const Observer* obs) {
  const int64_t n = int64_t(tokens.size()), S = S_;
  // The count, context and token-id checks all throw before any cache write, so a rejected call
  // leaves past_ and the caches unchanged.
  if (n == 0 || past_ + n > ctx_) throw Error("decoder context exhausted");
  const HParams& hp = m_.hparams();
  const Kernels& kern = kernels();
  std::vector<float> x(size_t(n * S)), ln(size_t(n * S)), q(size_t(n * S)), o(size_t(n * S)),
      tmp(size_t(n * S)), mlp(size_t(n * 4 * S));
  for (int64_t i = 0; i < n; ++i) {
    int tok = tokens[size_t(i)];
    if (tok < 0 || tok >= hp.nVocab) throw Error("token out of range");
    // The input embedding is the token's row of the same matrix that produces the logits at the
    // end of step.
    kern.dequantRow(m_.tokenEmb_.type, m_.tokenEmb_.data + tok * m_.tokenEmb_.rowBytes,
                    x.data() + i * S, S);
    // Positions continue from past_, so each token's position is its index in the whole sequence
    // fed so far.
    const float* pos = m_.decPos_ + (past_ + i) * S;
    for (int64_t c = 0; c < S; ++c) x[size_t(i * S + c)] += pos[c];
  }
  auto addTo = [&](const std::vector<float>& d) {
    for (size_t i = 0; i < x.size(); ++i) x[i] += d[i];
  };
  for (size_t l = 0; l < m_.dec_.size(); ++l) {
    const WhisperModel::Block& b = m_.dec_[l];
    float* K = selfK_[l].data();
    float* V = selfV_[l].data();
    layerNorm(pool_, x.data(), n, S, b.attnLnW, b.attnLnB, ln.data());
    linear(pool_, ln.data(), n, b.attn.q, b.attn.qb, q.data());
    // New keys and values go straight into the cache at row past_ before attend, so each new query
    // also sees itself and the new tokens before it.
    linear(pool_, ln.data(), n, b.attn.k, nullptr, K + past_ * S);
    linear(pool_, ln.data(), n, b.attn.v, b.attn.vb, V + past_ * S);
    attend(q.data(), n, K, V, past_ + n, true, o.data());
    linear(pool_, o.data(), n, b.attn.o, b.attn.ob, tmp.data());
    addTo(tmp);

    layerNorm(pool_, x.data(), n, S, b.crossLnW, b.crossLnB, ln.data());
    linear(pool_, ln.data(), n, b.cross.q, b.cross.qb, q.data());
    attend(q.data(), n, crossK_[l].data(), crossV_[l].data(), encCtx_, false, o.data());
    linear(pool_, o.data(), n, b.cross.o, b.cross.ob, tmp.data());
    addTo(tmp);

    layerNorm(pool_, x.data(), n, S, b.mlpLnW, b.mlpLnB, ln.data());
    linear(pool_, ln.data(), n, b.mlp0, b.mlp0b, mlp.data());
    geluInPlace(pool_, mlp.data(), n * 4 * S);
    linear(pool_, mlp.data(), n, b.mlp2, b.mlp2b, tmp.data());
    addTo(tmp);
    if (obs) (*obs)("decoder.block." + std::to_string(l), x.data(), n, S);
  }
  // past_ advances only after every layer has used the old value.
  past_ += int(n);
  // The first row is kept before the final norm so firstLogits() can project it only when asked;
  // clearing firstLogits_ ties that lazy result to this step.
  firstRow_.assign(x.begin(), x.begin() + S);
  firstLogits_.clear();
  // Only the last row becomes logits, and the returned vector is overwritten by the next step.
  layerNorm(pool_, x.data() + (n - 1) * S, 1, S, m_.decLnW_, m_.decLnB_, ln.data());
  linear(pool_, ln.data(), 1, m_.tokenEmb_, nullptr, logits_.data());
  if (obs) (*obs)("decoder.logits", logits_.data(), 1, int64_t(logits_.size()));
  return logits_;
}

// Lazily projects the first row of the latest step; for a prompt step begun at position 0, that is
// the start-of-transcript position.
const std::vector<float>& Decoder::firstLogits() {
  if (firstLogits_.empty()) {
    std::vector<float> ln(static_cast<size_t>(S_));
    firstLogits_.resize(logits_.size());
    layerNorm(pool_, firstRow_.data(), 1, S_, m_.decLnW_, m_.decLnB_, ln.data());
    linear(pool_, ln.data(), 1, m_.tokenEmb_, nullptr, firstLogits_.data());
  }
  return firstLogits_;
}

}  // namespace voxbridge
