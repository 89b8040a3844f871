#!/usr/bin/python3
"""Reference Whisper forward pass in float64 numpy, for checking the engine on tiny models.

Reads a GGML Whisper file and a 16-bit PCM 16 kHz mono WAV, runs the published architecture
(log-mel → conv stem → pre-norm encoder blocks → decoder with masked self-attention and
cross-attention, logits by the tied embedding) and greedy decoding without timestamps. The
decoder is recomputed over the whole sequence at every step (no cache), so it checks the
engine's cache too.

  reference.py MODEL WAV OUT [--language auto|CODE]

OUT receives named float32 arrays: u32 name length, name, u32 rows, u32 cols, data. Among them
"mel", "encoder.embed", "encoder.block.N", "encoder.out" (first window), "decoder.block.N" and
"decoder.logits" (the prompt of the first window), "tokens" (all windows), "language" (the
index of the language token chosen), and "text" (UTF-8 bytes as floats).
"""
import math
import struct
import sys
import wave

import numpy as np

LANGUAGES = ("en zh de es ru ko fr ja pt tr pl ca nl ar sv it id hi fi vi he uk el ms cs ro da hu "
             "ta no th ur hr bg lt la mi ml cy sk te fa lv bn sr az sl kn et mk br eu is hy ne mn "
             "bs kk sq sw gl mr pa si km sn yo so af oc ka be tg sd gu am yi lo uz fo ht ps tk nn "
             "mt sa lb my bo tl mg as tt haw ln ha ba jw su yue").split()


def read_model(path):
    buf = open(path, "rb").read()
    pos = 0

    def ints(n):
        nonlocal pos
        v = struct.unpack_from("<%di" % n, buf, pos)
        pos += 4 * n
        return v
    h = ints(12)
    assert h[0] == 0x67676D6C
    keys = ["n_vocab", "n_audio_ctx", "n_audio_state", "n_audio_head", "n_audio_layer",
            "n_text_ctx", "n_text_state", "n_text_head", "n_text_layer", "n_mels", "ftype"]
    hp = dict(zip(keys, h[1:]))
    n_mel, n_fft = ints(2)
    filters = np.frombuffer(buf, "<f4", n_mel * n_fft, pos).reshape(n_mel, n_fft).astype(np.float64)
    pos += 4 * n_mel * n_fft
    (count,) = ints(1)
    vocab = []
    for _ in range(count):
        (n,) = ints(1)
        vocab.append(buf[pos:pos + n])
        pos += n
    tensors = {}
    while pos < len(buf):
        n_dims, name_len, ttype = ints(3)
        ne = ints(n_dims)
        name = buf[pos:pos + name_len].decode()
        pos += name_len
        count = int(np.prod(ne))
        if ttype == 0:
            a = np.frombuffer(buf, "<f4", count, pos).astype(np.float64)
            pos += 4 * count
        elif ttype == 1:
            a = np.frombuffer(buf, "<f2", count, pos).astype(np.float64)
            pos += 2 * count
        else:
            size = {2: 18, 6: 22, 8: 34}[ttype]
            nb = count // 32
            raw = np.frombuffer(buf, np.uint8, nb * size, pos).reshape(nb, size)
            pos += nb * size
            d = raw[:, 0:2].copy().view("<f2").astype(np.float64)  # (nb, 1)
            if ttype == 8:
                q = raw[:, 2:].copy().view(np.int8).astype(np.float64)
            elif ttype == 2:
                qs = raw[:, 2:18]
                q = np.concatenate([qs & 15, qs >> 4], axis=1).astype(np.float64) - 8
            else:
                qh = raw[:, 2:6].copy().view("<u4")[:, 0]
                qs = raw[:, 6:22]
                high = ((qh[:, None] >> np.arange(32, dtype=np.uint32)) & 1).astype(np.int64)
                q = (np.concatenate([qs & 15, qs >> 4], axis=1).astype(np.int64) + 16 * high - 16)
                q = q.astype(np.float64)
            a = (q * d).reshape(-1)
        tensors[name] = a.reshape(tuple(reversed(ne)))  # outermost first, as the network uses it
    return hp, filters, vocab, tensors


def read_wav(path):
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2 and w.getnchannels() == 1 and w.getframerate() == 16000
        data = w.readframes(w.getnframes())
    return np.frombuffer(data, "<i2").astype(np.float64) / 32768.0


def log_mel(audio, filters, pad):
    n_fft = 2 * (filters.shape[1] - 1)
    x = np.concatenate([audio, np.zeros(pad)])
    x = np.pad(x, n_fft // 2, mode="reflect")
    hop = 160
    frames = 1 + (len(x) - n_fft) // hop
    window = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(n_fft) / n_fft)  # periodic Hann
    idx = np.arange(n_fft)[None, :] + hop * np.arange(frames)[:, None]
    spec = np.fft.rfft(x[idx] * window, axis=1)
    power = np.abs(spec[:-1]) ** 2  # the last frame is dropped
    mel = power @ filters.T
    log = np.log10(np.maximum(mel, 1e-10))
    log = np.maximum(log, log.max() - 8.0)
    return (log + 4.0) / 4.0  # frames × mels


_erf = np.vectorize(math.erf)


def gelu(x):
    return 0.5 * x * (1.0 + _erf(x / math.sqrt(2.0)))


def layer_norm(x, w, b):
    mu = x.mean(-1, keepdims=True)
    var = ((x - mu) ** 2).mean(-1, keepdims=True)
    return (x - mu) / np.sqrt(var + 1e-5) * w + b


def softmax(x):
    e = np.exp(x - x.max(-1, keepdims=True))
    return e / e.sum(-1, keepdims=True)


def conv1d(x, w, b, stride):
    """x: time × in, w: out × in × 3, padding 1."""
    xp = np.pad(x, ((1, 1), (0, 0)))
    t_out = (x.shape[0] + 2 - 3) // stride + 1
    y = np.zeros((t_out, w.shape[0]))
    for k in range(3):
        y += xp[k:k + stride * (t_out - 1) + 1:stride] @ w[:, :, k].T
    return y + b.reshape(-1)


def attention(T, p, x, xa, n_head, mask):
    q = x @ T[p + ".query.weight"].T + T[p + ".query.bias"]
    src = x if xa is None else xa
    k = src @ T[p + ".key.weight"].T
    v = src @ T[p + ".value.weight"].T + T[p + ".value.bias"]
    n, s = q.shape
    d = s // n_head
    out = np.zeros_like(q)
    for h in range(n_head):
        sl = slice(h * d, (h + 1) * d)
        w = q[:, sl] @ k[:, sl].T / math.sqrt(d)
        if mask:
            w = w + np.triu(np.full((n, k.shape[0]), -np.inf), 1)
        out[:, sl] = softmax(w) @ v[:, sl]
    return out @ T[p + ".out.weight"].T + T[p + ".out.bias"]


def encoder(hp, T, mel, dump):
    x = gelu(conv1d(mel, T["encoder.conv1.weight"], T["encoder.conv1.bias"], 1))
    x = gelu(conv1d(x, T["encoder.conv2.weight"], T["encoder.conv2.bias"], 2))
    x = x + T["encoder.positional_embedding"]
    dump("encoder.embed", x)
    for i in range(hp["n_audio_layer"]):
        p = "encoder.blocks.%d" % i
        x = x + attention(T, p + ".attn", layer_norm(x, T[p + ".attn_ln.weight"], T[p + ".attn_ln.bias"]),
                          None, hp["n_audio_head"], False)
        h = layer_norm(x, T[p + ".mlp_ln.weight"], T[p + ".mlp_ln.bias"])
        x = x + gelu(h @ T[p + ".mlp.0.weight"].T + T[p + ".mlp.0.bias"]) @ T[p + ".mlp.2.weight"].T \
            + T[p + ".mlp.2.bias"]
        dump("encoder.block.%d" % i, x)
    x = layer_norm(x, T["encoder.ln_post.weight"], T["encoder.ln_post.bias"])
    dump("encoder.out", x)
    return x


def decoder(hp, T, tokens, xa, dump):
    emb = T["decoder.token_embedding.weight"]
    x = emb[tokens] + T["decoder.positional_embedding"][:len(tokens)]
    for i in range(hp["n_text_layer"]):
        p = "decoder.blocks.%d" % i
        x = x + attention(T, p + ".attn", layer_norm(x, T[p + ".attn_ln.weight"], T[p + ".attn_ln.bias"]),
                          None, hp["n_text_head"], True)
        x = x + attention(T, p + ".cross_attn",
                          layer_norm(x, T[p + ".cross_attn_ln.weight"], T[p + ".cross_attn_ln.bias"]),
                          xa, hp["n_text_head"], False)
        h = layer_norm(x, T[p + ".mlp_ln.weight"], T[p + ".mlp_ln.bias"])
        x = x + gelu(h @ T[p + ".mlp.0.weight"].T + T[p + ".mlp.0.bias"]) @ T[p + ".mlp.2.weight"].T \
            + T[p + ".mlp.2.bias"]
        dump("decoder.block.%d" % i, x)
    x = layer_norm(x, T["decoder.ln.weight"], T["decoder.ln.bias"])
    logits = x @ emb.T
    dump("decoder.logits", logits[-1:])
    return logits  # one row per position


def special_tokens(hp, vocab):
    eot = len(vocab)
    n_lang = hp["n_vocab"] - eot - 2 - 6 - 1501
    first_lang = eot + 2
    translate = first_lang + n_lang
    return dict(eot=eot, sot=eot + 1, first_lang=first_lang, n_lang=n_lang,
                transcribe=translate + 1, no_speech=translate + 4, no_timestamps=translate + 5,
                multilingual=hp["n_vocab"] != 51864)


def suppressed_tokens(hp, vocab, sp):
    """Special tokens other than end of text, and the tokens of non-speech symbols."""
    lookup = {t: i for i, t in enumerate(vocab)}
    out = set(range(sp["sot"], hp["n_vocab"]))
    symbols = list('"#()*+/:;<=>@[\\]^_`{|}~「」『』')
    symbols += "<< >> <<< >>> -- --- -( -[ (' (\" (( )) ((( ))) [[ ]] {{ }} ♪♪ ♪♪♪".split()
    for s in symbols:
        for v in (s, " " + s):
            b = v.encode()
            if b in lookup:
                out.add(lookup[b])

    def first_piece(b):
        best = None
        for i, t in enumerate(vocab):
            if t and b.startswith(t) and (best is None or len(t) > len(vocab[best])):
                best = i
        return best
    for s in "♩♪♫♬♭♮♯":
        for v in (s, " " + s):
            i = first_piece(v.encode())
            if i is not None:
                out.add(i)
    for v in (" -", " '"):
        i = first_piece(v.encode())
        if i is not None:
            out.add(i)
    return sorted(out)


def main():
    model, wav, out_path = sys.argv[1:4]
    language = "auto"
    if "--language" in sys.argv:
        language = sys.argv[sys.argv.index("--language") + 1]
    hp, filters, vocab, T = read_model(model)
    arrays = []

    def dump(name, a):
        a = np.atleast_2d(np.asarray(a, dtype=np.float64))
        arrays.append((name, a))
    quiet = lambda name, a: None

    audio = read_wav(wav)
    W = 2 * hp["n_audio_ctx"]
    mel = log_mel(audio, filters, W * 160)
    dump("mel", mel)
    content = mel.shape[0] - W
    sp = special_tokens(hp, vocab)
    suppress = suppressed_tokens(hp, vocab, sp)
    blank = [vocab.index(b" ")] if b" " in vocab else []
    lang_token = None
    if sp["multilingual"] and language != "auto":
        lang_token = sp["first_lang"] + LANGUAGES.index(language)
    text_tokens = []
    sink = dump
    for start in range(0, content, W):
        xa = encoder(hp, T, mel[start:start + W], sink)
        if sp["multilingual"] and lang_token is None:
            logits = decoder(hp, T, [sp["sot"]], xa, quiet)[-1]
            lang_token = sp["first_lang"] + int(np.argmax(logits[sp["first_lang"]:sp["first_lang"] + sp["n_lang"]]))
        prompt = [sp["sot"]] + ([lang_token, sp["transcribe"]] if sp["multilingual"] else []) \
            + [sp["no_timestamps"]]
        seq = list(prompt)
        all_logits = decoder(hp, T, seq, xa, sink)
        no_speech = softmax(all_logits[0])[sp["no_speech"]]
        logits = all_logits[-1]
        window_tokens = []
        sum_logprob = 0.0
        for i in range(hp["n_text_ctx"] // 2):
            logits = logits.copy()
            logits[suppress] = -np.inf
            if i == 0:
                logits[blank + [sp["eot"]]] = -np.inf
            nxt = int(np.argmax(logits))
            finite = logits[np.isfinite(logits)]
            sum_logprob += logits[nxt] - finite.max() - np.log(np.exp(finite - finite.max()).sum())
            if nxt == sp["eot"]:
                break
            window_tokens.append(nxt)
            seq.append(nxt)
            if len(seq) > hp["n_text_ctx"]:
                break
            logits = decoder(hp, T, seq, xa, quiet)[-1]
            # a near tie would make the exact comparison of token sequences meaningless
            top = np.sort(logits)[-2:]
            if top[1] - top[0] < 1e-4:
                print("warning: near tie in greedy decoding", file=sys.stderr)
        # the published rule: a window judged silent whose text is improbable is dropped
        if not (no_speech > 0.6 and sum_logprob / (len(window_tokens) + 1) <= -1.0):
            text_tokens += window_tokens
        sink = quiet
    dump("tokens", np.array(text_tokens, dtype=np.float64))
    dump("language", np.array([lang_token - sp["first_lang"] if lang_token is not None else -1]))
    text = b"".join(vocab[t] for t in text_tokens if t < sp["eot"]).decode("utf-8", "replace")
    text = text.strip(" \t\r\n")
    dump("text", np.frombuffer(text.encode("utf-8"), np.uint8).astype(np.float64))
    with open(out_path, "wb") as f:
        for name, a in arrays:
            a = a.reshape(a.shape[0], -1) if a.size else np.zeros((1, 0))
            f.write(struct.pack("<I", len(name)) + name.encode())
            f.write(struct.pack("<II", a.shape[0], a.shape[1]))
            f.write(a.astype("<f4").tobytes())


if __name__ == "__main__":
    main()
