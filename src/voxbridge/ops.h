#pragma once

// Dense building blocks of the network, all on row-major float32 matrices.

#include "model_file.h"
#include "thread_pool.h"

#include <cstdint>

namespace voxbridge {

// A weight matrix as stored: `rows` output features, each a row of `cols` input values.
struct Weight {
  TensorType type = TensorType::F32;
  const uint8_t* data = nullptr;
  int64_t rows = 0, cols = 0;
  size_t rowBytes = 0;
};

// Makes OpenBLAS run in the calling thread; the engine spreads the work over its own pool.
void useSingleThreadedBlas();

// y[M × w.rows] = x[M × w.cols] · wᵀ (+ bias). Many rows go through OpenBLAS on tiles of the
// weight turned into floats; a few rows (the decoder's tokens) through dot products.
void linear(ThreadPool& pool, const float* x, int64_t M, const Weight& w, const float* bias,
            float* y);

// C[M × N] = A[M × K] · B[N × K]ᵀ with leading dimensions, spread over the pool by columns.
void gemmNT(ThreadPool& pool, int64_t M, int64_t N, int64_t K, const float* A, int64_t lda,
            const float* B, int64_t ldb, float* C, int64_t ldc);

void layerNorm(ThreadPool& pool, const float* x, int64_t M, int64_t N, const float* gamma, const float* beta,
               float* y);
// The exact form, 0.5·x·(1 + erf(x/√2)), spread over the pool.
void geluInPlace(ThreadPool& pool, float* x, int64_t n);
void softmaxInPlace(float* x, int64_t n);

}  // namespace voxbridge
