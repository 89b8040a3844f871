#!/usr/bin/python3
"""Writes synthetic Whisper models in the legacy GGML file format, and test audio.

Random weights with the real layout: tiny models for the tests, or the large-v3-turbo shape
(random q5_0 blocks written directly, so the 800M parameters take seconds) for benchmarks.

  make_model.py model OUT --preset tiny|turbo --type f32|f16|q4_0|q5_0|q8_0 [--seed N]
                [--mels 80] [--english] [--prefer-language de]
  make_model.py wav OUT --seconds S [--rate 16000] [--seed N]
"""
import argparse
import struct
import sys

import numpy as np

MAGIC = 0x67676D6C
TYPES = {"f32": 0, "f16": 1, "q4_0": 2, "q5_0": 6, "q8_0": 8}
FTYPE = {"f32": 0, "f16": 1, "q4_0": 2, "q5_0": 8, "q8_0": 7}
LANGUAGES = ("en zh de es ru ko fr ja pt tr pl ca nl ar sv it id hi fi vi he uk el ms cs ro da hu "
             "ta no th ur hr bg lt la mi ml cy sk te fa lv bn sr az sl kn et mk br eu is hy ne mn "
             "bs kk sq sw gl mr pa si km sn yo so af oc ka be tg sd gu am yi lo uz fo ht ps tk nn "
             "mt sa lb my bo tl mg as tt haw ln ha ba jw su yue").split()


def f16_bytes(x):
    return np.asarray(x, dtype=np.float16).tobytes()


def quantize(w, kind):
    """Rows of w (multiple of 32 long) in the block formats: an f16 scale then the values."""
    blocks = w.reshape(-1, 32).astype(np.float32)
    idx = np.argmax(np.abs(blocks), axis=1)
    peak = blocks[np.arange(len(blocks)), idx]
    if kind == "q8_0":
        d = np.abs(peak) / 127.0
        inv = np.where(d > 0, 1.0 / np.where(d > 0, d, 1), 0)
        q = np.clip(np.round(blocks * inv[:, None]), -127, 127).astype(np.int8)
        out = np.zeros((len(blocks), 34), np.uint8)
        out[:, 0:2] = np.frombuffer(f16_bytes(d), np.uint8).reshape(-1, 2)
        out[:, 2:] = q.view(np.uint8)
        return out.tobytes()
    levels = 8 if kind == "q4_0" else 16
    d = peak / -levels
    inv = np.where(d != 0, 1.0 / np.where(d != 0, d, 1), 0)
    q = np.clip(np.round(blocks * inv[:, None]) + levels, 0, 2 * levels - 1).astype(np.uint32)
    lo, hi = q[:, :16], q[:, 16:]
    nib = ((lo & 0xF) | ((hi & 0xF) << 4)).astype(np.uint8)
    dd = np.frombuffer(f16_bytes(d), np.uint8).reshape(-1, 2)
    if kind == "q4_0":
        return np.concatenate([dd, nib], axis=1).tobytes()
    bits = np.concatenate([(lo >> 4) & 1, (hi >> 4) & 1], axis=1).astype(np.uint64)
    qh = (bits << np.arange(32, dtype=np.uint64)).sum(axis=1).astype(np.uint32)
    qhb = qh.view(np.uint8).reshape(-1, 4)
    return np.concatenate([dd, qhb, nib], axis=1).tobytes()


def random_q5_0(rows, cols, rng):
    """Random q5_0 blocks whose values have a standard deviation near 1/sqrt(cols)."""
    n = rows * cols // 32
    out = rng.integers(0, 256, size=(n, 22), dtype=np.uint8)
    d = (rng.uniform(0.5, 1.5, n) / (9.2 * np.sqrt(cols))).astype(np.float16)
    out[:, 0:2] = d.view(np.uint8).reshape(-1, 2)
    return out.tobytes()


def mel_filters(n_mels, n_fft_bins, rate=16000):
    """Triangular filters evenly spaced on the mel scale."""
    def hz_to_mel(f):
        return 2595.0 * np.log10(1.0 + f / 700.0)
    mels = np.linspace(hz_to_mel(0), hz_to_mel(rate / 2), n_mels + 2)
    hz = 700.0 * (10 ** (mels / 2595.0) - 1)
    freqs = np.linspace(0, rate / 2, n_fft_bins)
    fb = np.zeros((n_mels, n_fft_bins), np.float32)
    for m in range(n_mels):
        lo, c, hi = hz[m], hz[m + 1], hz[m + 2]
        up = (freqs - lo) / max(c - lo, 1e-6)
        down = (hi - freqs) / max(hi - c, 1e-6)
        fb[m] = np.maximum(0, np.minimum(up, down)) * 2.0 / max(hi - lo, 1e-6) * 100
    return fb


def tiny_vocabulary(rng):
    """256 single bytes, then words, symbols and multi-byte UTF-8 pieces."""
    toks = [bytes([b]) for b in range(256)]
    extra = [" the", " a", "ing", " hello", " world", " speech", "é", " café", "日本", "語",
             " \xd0\xbf\xd1\x80\xd0\xb8".encode("latin1").decode("utf-8"), " -", " '", "((", "))",
             " [", "♪", " ♪", "--", ">>", " music", "\U0001F600", "ab", "cd", " ef", "gh"]
    for e in extra:
        b = e.encode("utf-8")
        if b not in toks:
            toks.append(b)
    # pieces that split a multi-byte character between two tokens
    toks += [b"\xe6\x97", b"\xa5", b"\xf0\x9f", b"\x98\x80"]
    return toks


def large_vocabulary(count, rng):
    toks = [bytes([b]) for b in range(256)]
    seen = set(toks)
    letters = np.frombuffer(b"abcdefghijklmnopqrstuvwxyz", np.uint8)
    while len(toks) < count:
        n = int(rng.integers(2, 9))
        t = (b" " if rng.random() < 0.6 else b"") + letters[rng.integers(0, 26, n)].tobytes()
        if t not in seen:
            seen.add(t)
            toks.append(t)
    return toks


def write_model(args):
    rng = np.random.default_rng(args.seed)
    if args.preset == "turbo":
        hp = dict(n_audio_ctx=1500, n_state=1280, n_head=20, n_audio_layer=32, n_text_ctx=448,
                  n_text_layer=4, n_mels=128)
        base = large_vocabulary(50257, rng)
        n_lang = 100
    else:
        hp = dict(n_audio_ctx=args.audio_ctx, n_state=args.state, n_head=4,
                  n_audio_layer=args.layers, n_text_ctx=32, n_text_layer=args.layers,
                  n_mels=args.mels)
        if args.english:
            base = large_vocabulary(50256, rng)
            n_lang = 99
        else:
            base = tiny_vocabulary(rng)
            n_lang = 100
    n_vocab = len(base) + 2 + n_lang + 6 + 1501
    S = hp["n_state"]
    kind = args.type
    quantised = kind in ("q4_0", "q5_0", "q8_0")

    out = open(args.out, "wb")
    out.write(struct.pack("<12i", MAGIC, n_vocab, hp["n_audio_ctx"], S, hp["n_head"],
                          hp["n_audio_layer"], hp["n_text_ctx"], S, hp["n_head"],
                          hp["n_text_layer"], hp["n_mels"],
                          FTYPE[kind] + (2000 if quantised else 0)))
    fb = mel_filters(hp["n_mels"], 201)
    out.write(struct.pack("<2i", hp["n_mels"], 201))
    out.write(fb.astype("<f4").tobytes())
    out.write(struct.pack("<i", len(base)))
    for t in base:
        out.write(struct.pack("<i", len(t)))
        out.write(t)

    def tensor(name, ne, ttype, data):
        out.write(struct.pack("<3i", len(ne), len(name), TYPES[ttype]))
        out.write(struct.pack("<%di" % len(ne), *ne))
        out.write(name.encode())
        out.write(data)

    def vector(name, n, mean=0.0, std=0.1, ne=None):
        v = (mean + std * rng.standard_normal(n)).astype("<f4")
        tensor(name, ne or [n], "f32", v.tobytes())

    def matrix(name, rows, cols, std=None, special=None, store=None):
        store = store or kind
        if args.preset == "turbo" and store == "q5_0" and special is None:
            tensor(name, [cols, rows], "q5_0", random_q5_0(rows, cols, rng))
            return
        std = std if std is not None else 1.0 / np.sqrt(cols)
        w = (std * rng.standard_normal((rows, cols))).astype(np.float32)
        if special is not None:
            special(w)
        if store == "f32":
            data = w.astype("<f4").tobytes()
        elif store == "f16":
            data = f16_bytes(w)
        else:
            data = quantize(w, store)
        tensor(name, [cols, rows], store, data)

    conv = "f32" if kind == "f32" else "f16"
    vector("encoder.positional_embedding", S * hp["n_audio_ctx"], std=0.3,
           ne=[S, hp["n_audio_ctx"]])
    w = (rng.standard_normal((S, hp["n_mels"], 3)) / np.sqrt(3 * hp["n_mels"])).astype(np.float32)
    tensor("encoder.conv1.weight", [3, hp["n_mels"], S], conv,
           w.astype("<f4").tobytes() if conv == "f32" else f16_bytes(w))
    vector("encoder.conv1.bias", S, ne=[1, S])
    w = (rng.standard_normal((S, S, 3)) / np.sqrt(3 * S)).astype(np.float32)
    tensor("encoder.conv2.weight", [3, S, S], conv,
           w.astype("<f4").tobytes() if conv == "f32" else f16_bytes(w))
    vector("encoder.conv2.bias", S, ne=[1, S])

    def block(p, cross):
        parts = ["attn"] + (["cross_attn"] if cross else [])
        for a in parts:
            vector(p + "." + a + "_ln.weight", S, mean=1.0)
            vector(p + "." + a + "_ln.bias", S)
            matrix(p + "." + a + ".query.weight", S, S)
            vector(p + "." + a + ".query.bias", S)
            matrix(p + "." + a + ".key.weight", S, S)
            matrix(p + "." + a + ".value.weight", S, S)
            vector(p + "." + a + ".value.bias", S)
            matrix(p + "." + a + ".out.weight", S, S)
            vector(p + "." + a + ".out.bias", S)
        vector(p + ".mlp_ln.weight", S, mean=1.0)
        vector(p + ".mlp_ln.bias", S)
        matrix(p + ".mlp.0.weight", 4 * S, S)
        vector(p + ".mlp.0.bias", 4 * S)
        matrix(p + ".mlp.2.weight", S, 4 * S)
        vector(p + ".mlp.2.bias", S)

    for i in range(hp["n_audio_layer"]):
        block("encoder.blocks.%d" % i, False)
    vector("encoder.ln_post.weight", S, mean=1.0)
    vector("encoder.ln_post.bias", S)

    vector("decoder.positional_embedding", S * hp["n_text_ctx"], std=0.3, ne=[S, hp["n_text_ctx"]])
    direction = rng.standard_normal(S)
    direction /= np.linalg.norm(direction)

    def prefer(w):
        # A token whose embedding points along the final norm's bias wins over the others:
        # a language for detection, or no-speech for a model that hears silence everywhere.
        if args.prefer_language:
            w[len(base) + 2 + LANGUAGES.index(args.prefer_language)] = 4.0 * direction
        if args.prefer_no_speech:
            w[len(base) + 2 + n_lang + 4] = 4.0 * direction
    biased = args.prefer_language or args.prefer_no_speech
    # With no-speech preferred, the other tokens get nearly equal logits: an unsure transcript.
    matrix("decoder.token_embedding.weight", n_vocab, S, std=0.02 if args.prefer_no_speech else 0.3,
           special=prefer if biased else None)
    for i in range(hp["n_text_layer"]):
        block("decoder.blocks.%d" % i, True)
    vector("decoder.ln.weight", S, mean=1.0)
    if biased:
        b = (4.0 * direction + 0.1 * rng.standard_normal(S)).astype("<f4")
        tensor("decoder.ln.bias", [S], "f32", b.tobytes())
    else:
        vector("decoder.ln.bias", S)
    out.close()


def write_wav(args):
    rng = np.random.default_rng(args.seed)
    n = int(args.seconds * args.rate)
    t = np.arange(n) / args.rate
    x = 0.3 * np.sin(2 * np.pi * 440 * t) + 0.2 * np.sin(2 * np.pi * 1234.5 * t * (1 + 0.1 * t))
    x += 0.05 * rng.standard_normal(n)
    x *= 0.5 + 0.5 * np.sin(2 * np.pi * 0.7 * t)
    pcm = np.clip(np.round(x * 32767), -32768, 32767).astype("<i2")
    with open(args.out, "wb") as f:
        data = pcm.tobytes()
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, args.rate, args.rate * 2, 2, 16))
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="what", required=True)
    m = sub.add_parser("model")
    m.add_argument("out")
    m.add_argument("--preset", default="tiny", choices=["tiny", "turbo"])
    m.add_argument("--type", default="f32", choices=list(TYPES))
    m.add_argument("--seed", type=int, default=1)
    m.add_argument("--mels", type=int, default=80)
    m.add_argument("--audio-ctx", type=int, default=64)
    m.add_argument("--state", type=int, default=64)
    m.add_argument("--layers", type=int, default=2)
    m.add_argument("--english", action="store_true")
    m.add_argument("--prefer-language", default="")
    m.add_argument("--prefer-no-speech", action="store_true")
    w = sub.add_parser("wav")
    w.add_argument("out")
    w.add_argument("--seconds", type=float, default=3.0)
    w.add_argument("--rate", type=int, default=16000)
    w.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    if args.what == "model":
        write_model(args)
    else:
        write_wav(args)


if __name__ == "__main__":
    sys.exit(main())
