/*
 * Implements the model's dense operations on top of the Kernels table, OpenBLAS and the thread
 * pool. Each op splits its output into disjoint column or row slices, one per pool task, so the
 * tasks write separate memory and share no mutable state beyond each thread's own scratch buffer.
 * Each task calls single-threaded-capable BLAS itself, and useSingleThreadedBlas limits OpenBLAS
 * to one thread.
 */
#include "ops.h"

#include "kernels.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace voxbridge {

namespace {

// Below this many input rows a weight row is turned into floats once and dotted with each
// input row; above it, OpenBLAS on float tiles wins by far.
constexpr int64_t kGemvRows = 16;

// A per-thread buffer that only grows. The returned reference holds stale contents, and a later
// call on the same thread with a larger n may move it.
std::vector<float>& scratch(size_t n) {
  thread_local std::vector<float> buf;
  if (buf.size() < n) buf.resize(n);
  return buf;
}

}  // namespace

void useSingleThreadedBlas() { openblas_set_num_threads(1); }

void gemmNT(ThreadPool& pool, int64_t M, int64_t N, int64_t K, const float* A, int64_t lda,
            const float* B, int64_t ldb, float* C, int64_t ldc) {
  // At most one part per pool thread and at least 16 columns per part. For example, N = 100 on 8
  // threads gives 6 parts of 17 columns, the last holding 15.
  int parts = int(std::min<int64_t>(pool.size(), std::max<int64_t>(1, N / 16)));
  int64_t step = (N + parts - 1) / parts;
  pool.run(parts, [&](int p) {
    int64_t n0 = p * step, n1 = std::min(N, n0 + step);
    if (n1 <= n0) return;
    // B holds N rows of length K and is used transposed, so rows n0..n1 of B give columns n0..n1
    // of C. Offsetting C by n0 keeps each task inside its own columns.
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, int(M), int(n1 - n0), int(K), 1.0f, A,
                int(lda), B + n0 * ldb, int(ldb), 0.0f, C + n0, int(ldc));
  });
}

void linear(ThreadPool& pool, const float* x, int64_t M, const Weight& w, const float* bias,
            float* y) {
  const int64_t N = w.rows, K = w.cols;
  const Kernels& k = kernels();
  // With few input rows, each task handles 32 weight rows. It decodes one row into the thread's
  // scratch, unless the row is already f32, and dots it with every input row.
  if (M < kGemvRows) {
    constexpr int64_t rowsPerTask = 32;
    int tasks = int((N + rowsPerTask - 1) / rowsPerTask);
    pool.run(tasks, [&](int t) {
      int64_t r0 = t * rowsPerTask, r1 = std::min(N, r0 + rowsPerTask);
      float* row = scratch(size_t(K)).data();
      for (int64_t r = r0; r < r1; ++r) {
        const float* wr;
        if (w.type == TensorType::F32) {
          wr = reinterpret_cast<const float*>(w.data + r * w.rowBytes);
        } else {
          k.dequantRow(w.type, w.data + r * w.rowBytes, row, K);
          wr = row;
        }
        float b = bias ? bias[r] : 0.0f;
        // y is M × N row-major, and this path adds the bias itself before returning early.
        for (int64_t m = 0; m < M; ++m) y[m * N + r] = k.dot(x + m * K, wr, K) + b;
      }
    });
    return;
  }
  if (w.type == TensorType::F32) {
    gemmNT(pool, M, N, K, x, K, reinterpret_cast<const float*>(w.data), K, y, N);
  } else {
    // OpenBLAS packs the whole input again for every tile, so tiles are large: two per
    // thread, which still balances a thread that falls behind.
    int64_t tileRows = (N + 2 * pool.size() - 1) / (2 * pool.size());
    tileRows = (tileRows + 15) / 16 * 16;
    int tasks = int((N + tileRows - 1) / tileRows);
    pool.run(tasks, [&](int t) {
      int64_t r0 = t * tileRows, r1 = std::min(N, r0 + tileRows);
      // Each task decodes its weight rows into one float tile and hands the tile to sgemm; the
      // tile is sized for a full tileRows even when the last task has fewer rows.
      float* tile = scratch(size_t(tileRows * K)).data();
      for (int64_t r = r0; r < r1; ++r)
        k.dequantRow(w.type, w.data + r * w.rowBytes, tile + (r - r0) * K, K);
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, int(M), int(r1 - r0), int(K), 1.0f,
                  x, int(K), tile, int(K), 0.0f, y + r0, int(N));
    });
  }
  // The bias is added afterwards only for the two BLAS paths, since those sgemm calls overwrite y.
  if (bias) {
    for (int64_t m = 0; m < M; ++m) {
      float* ym = y + m * N;
      for (int64_t n = 0; n < N; ++n) ym[n] += bias[n];
    }
  }
}

void layerNorm(ThreadPool& pool, const float* x, int64_t M, int64_t N, const float* gamma,
               const float* beta, float* y) {
  // Rows are interleaved across tasks (p, p + parts, …). Below 64 rows a single task does all the
  // work.
  int parts = M >= 64 ? pool.size() : 1;
  pool.run(parts, [&](int p) {
  for (int64_t m = p; m < M; m += parts) {
    const float* xm = x + m * N;
    float* ym = y + m * N;
    double mean = 0, var = 0;
    for (int64_t i = 0; i < N; ++i) mean += xm[i];
    mean /= double(N);
    for (int64_t i = 0; i < N; ++i) var += (xm[i] - mean) * (xm[i] - mean);
    var /= double(N);
    // Uses the population variance (divided by N) plus 1e-5, computed in double.
    float inv = float(1.0 / std::sqrt(var + 1e-5));
    float mu = float(mean);
    for (int64_t i = 0; i < N; ++i) ym[i] = (xm[i] - mu) * inv * gamma[i] + beta[i];
  }
  });
}

void geluInPlace(ThreadPool& pool, float* x, int64_t n) {
  constexpr int64_t chunk = 16384;
  // Splits x into chunks of 16384 values, one task per chunk, with a shorter last chunk.
  pool.run(int((n + chunk - 1) / chunk), [&](int t) {
    int64_t i1 = std::min(n, (t + 1) * chunk);
    kernels().gelu(x + t * chunk, i1 - t * chunk);
  });
}

void softmaxInPlace(float* x, int64_t n) { kernels().softmax(x, n); }

}  // namespace voxbridge
