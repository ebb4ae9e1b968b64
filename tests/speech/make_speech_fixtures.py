#!/usr/bin/python3
"""Writes tiny scripted speech models that drive the engine's greedy decoders to
the text "Hello world." whatever the audio. Usage: make_speech_fixtures.py OUT_DIR

OUT_DIR/whisper-en        English-only Whisper (encoder, decoder, tokens)
OUT_DIR/whisper-multi     multilingual Whisper knowing only "en" and "de"
OUT_DIR/parakeet          NeMo TDT transducer (encoder, decoder, joiner, tokens)
OUT_DIR/parakeet-broken   the same with a tokens file lacking the blank token,
                          which makes the engine end its process while loading
"""
import base64
import os
import shutil
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = [helper.make_opsetid("", 17)]
HIGH = 10.0


def save(graph, path, metadata):
    model = helper.make_model(graph, opset_imports=OPSET, producer_name="bq-fixtures")
    model.ir_version = 8
    helper.set_model_props(model, {k: str(v) for k, v in metadata.items()})
    onnx.checker.check_model(model)
    onnx.save(model, path)


def const(name, array):
    return helper.make_node("Constant", [], [name], value=numpy_helper.from_array(array, name + "_value"))


# Whisper ids: three text tokens, then the special ones.
HELLO, WORLD, DOT = 0, 1, 2
EOT, SOT, LANG_EN, LANG_DE, TRANSLATE, TRANSCRIBE, NO_SPEECH, NO_TIMESTAMPS, BLANK = 3, 4, 5, 6, 7, 8, 9, 10, 11
VOCAB = NO_TIMESTAMPS + 1 + 1501
TEXT_CTX, TEXT_STATE, TEXT_LAYERS, MELS = 16, 4, 1, 80


def whisper(out, multilingual):
    os.makedirs(out, exist_ok=True)
    prefix = "fixture"
    mel = helper.make_tensor_value_info("mel", TensorProto.FLOAT, [1, MELS, "T"])
    k = helper.make_tensor_value_info("cross_k", TensorProto.FLOAT, [1, 1, 1, 1])
    v = helper.make_tensor_value_info("cross_v", TensorProto.FLOAT, [1, 1, 1, 1])
    nodes = [
        helper.make_node("ReduceMean", ["mel"], ["mean"], keepdims=1),
        const("one_shape", np.array([1, 1, 1, 1], dtype=np.int64)),
        helper.make_node("Reshape", ["mean", "one_shape"], ["mean4"]),
        helper.make_node("Identity", ["mean4"], ["cross_k"]),
        helper.make_node("Identity", ["mean4"], ["cross_v"]),
    ]
    sot_sequence = [SOT, LANG_EN, TRANSCRIBE] if multilingual else [SOT]
    metadata = {
        "model_type": "whisper-fixture", "n_mels": MELS, "n_text_layer": TEXT_LAYERS, "n_text_ctx": TEXT_CTX,
        "n_text_state": TEXT_STATE, "n_vocab": VOCAB, "sot": SOT, "eot": EOT, "blank_id": BLANK,
        "translate": TRANSLATE, "transcribe": TRANSCRIBE, "is_multilingual": int(multilingual),
        "no_timestamps": NO_TIMESTAMPS, "no_speech": NO_SPEECH,
        "sot_sequence": ",".join(map(str, sot_sequence)),
    }
    if multilingual:
        metadata["all_language_tokens"] = f"{LANG_EN},{LANG_DE}"
        metadata["all_language_codes"] = "en,de"
    save(helper.make_graph(nodes, "encoder", [mel], [k, v]), f"{out}/{prefix}-encoder.onnx", metadata)

    # Row `step` of the table scores the token to emit after `step + 1` tokens were fed.
    first = len(sot_sequence) + 1 - 1
    table = np.zeros((TEXT_CTX + 2, VOCAB), dtype=np.float32)
    for row in range(TEXT_CTX + 2):
        table[row, EOT] = HIGH
    table[0, :] = 0
    table[0, LANG_DE] = HIGH  # language detection feeds [sot] alone
    for i, token in enumerate([HELLO, WORLD, DOT]):
        table[first + i, :] = 0
        table[first + i, token] = HIGH

    cache = [TEXT_LAYERS, 1, TEXT_CTX, TEXT_STATE]
    inputs = [
        helper.make_tensor_value_info("tokens", TensorProto.INT64, [1, "n"]),
        helper.make_tensor_value_info("in_k", TensorProto.FLOAT, cache),
        helper.make_tensor_value_info("in_v", TensorProto.FLOAT, cache),
        helper.make_tensor_value_info("cross_k", TensorProto.FLOAT, [1, 1, 1, 1]),
        helper.make_tensor_value_info("cross_v", TensorProto.FLOAT, [1, 1, 1, 1]),
        helper.make_tensor_value_info("offset", TensorProto.INT64, [1]),
    ]
    outputs = [
        helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, "n", VOCAB]),
        helper.make_tensor_value_info("out_k", TensorProto.FLOAT, cache),
        helper.make_tensor_value_info("out_v", TensorProto.FLOAT, cache),
    ]
    nodes = [
        const("table", table),
        helper.make_node("Shape", ["tokens"], ["tokens_shape"]),
        const("one", np.array([1], dtype=np.int64)),
        const("two", np.array([2], dtype=np.int64)),
        const("zero_axis", np.array([0], dtype=np.int64)),
        helper.make_node("Slice", ["tokens_shape", "one", "two"], ["n"]),
        helper.make_node("Add", ["offset", "n"], ["offset_n"]),
        helper.make_node("Sub", ["offset_n", "one"], ["step"]),
        helper.make_node("Gather", ["table", "step"], ["row"], axis=0),
        helper.make_node("Unsqueeze", ["row", "zero_axis"], ["row3"]),
        const("vocab", np.array([VOCAB], dtype=np.int64)),
        helper.make_node("Concat", ["one", "n", "vocab"], ["logits_shape"], axis=0),
        helper.make_node("Expand", ["row3", "logits_shape"], ["expanded"]),
        helper.make_node("ReduceSum", ["cross_k"], ["sum_k"], keepdims=0),
        helper.make_node("ReduceSum", ["cross_v"], ["sum_v"], keepdims=0),
        helper.make_node("Add", ["sum_k", "sum_v"], ["sum_kv"]),
        const("nothing", np.array(0.0, dtype=np.float32)),
        helper.make_node("Mul", ["sum_kv", "nothing"], ["unused"]),
        helper.make_node("Add", ["expanded", "unused"], ["logits"]),
        helper.make_node("Identity", ["in_k"], ["out_k"]),
        helper.make_node("Identity", ["in_v"], ["out_v"]),
    ]
    save(helper.make_graph(nodes, "decoder", inputs, outputs), f"{out}/{prefix}-decoder.onnx", {})

    with open(f"{out}/{prefix}-tokens.txt", "w") as f:
        for i, text in enumerate([b"Hello", b" world", b"."]):
            f.write(f"{base64.b64encode(text).decode()} {i}\n")


# Transducer ids: "▁Hello", "▁world", ".", "<unk>", then the blank.
T_VOCAB, T_DURATIONS, T_DIM, T_HIDDEN, FEAT_DIM = 5, 5, 8, 2, 128
T_BLANK = T_VOCAB - 1


def parakeet(out, tokens_lines):
    os.makedirs(out, exist_ok=True)
    inputs = [
        helper.make_tensor_value_info("features", TensorProto.FLOAT, ["B", FEAT_DIM, "T"]),
        helper.make_tensor_value_info("lengths", TensorProto.INT64, ["B"]),
    ]
    outputs = [
        helper.make_tensor_value_info("encoded", TensorProto.FLOAT, ["B", T_DIM, "U"]),
        helper.make_tensor_value_info("encoded_lengths", TensorProto.INT64, ["B"]),
    ]
    nodes = [
        const("starts", np.array([0, 0], dtype=np.int64)),
        const("ends", np.array([T_DIM, np.iinfo(np.int64).max], dtype=np.int64)),
        const("axes", np.array([1, 2], dtype=np.int64)),
        const("steps", np.array([1, 8], dtype=np.int64)),
        helper.make_node("Slice", ["features", "starts", "ends", "axes", "steps"], ["encoded"]),
        const("seven", np.array([7], dtype=np.int64)),
        const("eight", np.array([8], dtype=np.int64)),
        helper.make_node("Add", ["lengths", "seven"], ["rounded"]),
        helper.make_node("Div", ["rounded", "eight"], ["encoded_lengths"]),
    ]
    metadata = {
        "vocab_size": T_VOCAB - 1, "subsampling_factor": 8, "pred_rnn_layers": 1, "pred_hidden": T_HIDDEN,
        "normalize_type": "per_feature", "feat_dim": FEAT_DIM, "url": "https://example.invalid/fixture-tdt",
        "model_type": "EncDecRNNTBPEModel",
    }
    save(helper.make_graph(nodes, "encoder", inputs, outputs), f"{out}/encoder.int8.onnx", metadata)

    state = [1, 1, T_HIDDEN]
    inputs = [
        helper.make_tensor_value_info("targets", TensorProto.INT32, [1, 1]),
        helper.make_tensor_value_info("target_length", TensorProto.INT32, [1]),
        helper.make_tensor_value_info("state0", TensorProto.FLOAT, state),
        helper.make_tensor_value_info("state1", TensorProto.FLOAT, state),
    ]
    outputs = [
        helper.make_tensor_value_info("decoder_out", TensorProto.FLOAT, [1, T_VOCAB, 1]),
        helper.make_tensor_value_info("decoder_length", TensorProto.INT32, [1]),
        helper.make_tensor_value_info("state0_out", TensorProto.FLOAT, state),
        helper.make_tensor_value_info("state1_out", TensorProto.FLOAT, state),
    ]
    nodes = [
        const("identity", np.eye(T_VOCAB, dtype=np.float32)),
        helper.make_node("Gather", ["identity", "targets"], ["one_hot"], axis=0),
        helper.make_node("Transpose", ["one_hot"], ["decoder_out"], perm=[0, 2, 1]),
        helper.make_node("Identity", ["target_length"], ["decoder_length"]),
        helper.make_node("Identity", ["state0"], ["state0_out"]),
        helper.make_node("Identity", ["state1"], ["state1_out"]),
    ]
    save(helper.make_graph(nodes, "decoder", inputs, outputs), f"{out}/decoder.int8.onnx", {})

    # Previous token -> next token, always advancing one frame (duration index 1).
    script = {T_BLANK: 0, 0: 1, 1: 2, 2: T_BLANK, 3: T_BLANK}
    table = np.zeros((T_VOCAB, T_VOCAB + T_DURATIONS), dtype=np.float32)
    for previous, following in script.items():
        table[previous, following] = HIGH
        table[previous, T_VOCAB + 1] = HIGH
    inputs = [
        helper.make_tensor_value_info("encoder_frame", TensorProto.FLOAT, [1, T_DIM, 1]),
        helper.make_tensor_value_info("decoder_out", TensorProto.FLOAT, [1, T_VOCAB, 1]),
    ]
    outputs = [helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, 1, 1, T_VOCAB + T_DURATIONS])]
    nodes = [
        const("table", table),
        const("flat_shape", np.array([1, T_VOCAB], dtype=np.int64)),
        const("out_shape", np.array([1, 1, 1, T_VOCAB + T_DURATIONS], dtype=np.int64)),
        helper.make_node("Reshape", ["decoder_out", "flat_shape"], ["previous"]),
        helper.make_node("MatMul", ["previous", "table"], ["scores"]),
        helper.make_node("Reshape", ["scores", "out_shape"], ["scores4"]),
        helper.make_node("ReduceSum", ["encoder_frame"], ["frame_sum"], keepdims=0),
        const("nothing", np.array(0.0, dtype=np.float32)),
        helper.make_node("Mul", ["frame_sum", "nothing"], ["unused"]),
        helper.make_node("Add", ["scores4", "unused"], ["logits"]),
    ]
    save(helper.make_graph(nodes, "joiner", inputs, outputs), f"{out}/joiner.int8.onnx", {})

    with open(f"{out}/tokens.txt", "w", encoding="utf-8") as f:
        f.write("".join(line + "\n" for line in tokens_lines))


def main():
    out = sys.argv[1]
    whisper(f"{out}/whisper-en", multilingual=False)
    whisper(f"{out}/whisper-multi", multilingual=True)
    tokens = ["\u2581Hello 0", "\u2581world 1", ". 2", "<unk> 3", "<blk> 4"]
    parakeet(f"{out}/parakeet", tokens)
    parakeet(f"{out}/parakeet-broken", tokens[:-1] + ["<oops> 4"])


if __name__ == "__main__":
    main()
