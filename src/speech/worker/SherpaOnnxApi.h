/*
 * Describes the structs and functions through which the worker reaches the recognizer library. A
 * caller fills a configuration, creates a recognizer from it, then for each piece of audio creates
 * a stream, hands it samples, decodes it and fetches a result. Result, stream and recognizer each
 * have their own destroy function. The structs cross the boundary by pointer, so member order,
 * types and padding have to match the library, even for members the worker leaves alone.
 */
#pragma once

// Our own declarations of the part of the sherpa-onnx 1.13.8 C API the worker
// calls; the library ships no header. Layouts are those of the x86_64 binary:
// the size assertions below fail the build if a member goes missing or moves.

#include <cstddef>
#include <cstdint>

extern "C" {

// Left incomplete on purpose: the worker only passes pointers to these and cannot create, copy or
// delete one itself.
struct SherpaOnnxOfflineRecognizer;
struct SherpaOnnxOfflineStream;

// Takes 8 bytes, which puts model_config at offset 8 of the recognizer configuration.
struct SherpaOnnxFeatureConfig {
    int32_t sample_rate;
    int32_t feature_dim;
};

struct SherpaOnnxOfflineTransducerModelConfig {
    const char* encoder;
    const char* decoder;
    const char* joiner;
};

// Four pointers and three int32 make 44 bytes; alignment pads them to 48, so the next member of
// the model configuration starts at 40 + 48 = 88.
struct SherpaOnnxOfflineWhisperModelConfig {
    const char* encoder;
    const char* decoder;
    const char* language;
    const char* task;
    int32_t tail_paddings;
    int32_t enable_token_timestamps;
    int32_t enable_segment_timestamps;
};

// Model families the worker never uses are kept as opaque blocks of their size.
struct SherpaOnnxOfflineModelConfig {
    SherpaOnnxOfflineTransducerModelConfig transducer; // 0
    const char* paraformer_model;                      // 24
    const char* nemo_ctc_model;                        // 32
    SherpaOnnxOfflineWhisperModelConfig whisper;       // 40
    const char* tdnn_model;                            // 88
    const char* tokens;                                // 96
    int32_t num_threads;                               // 104
    int32_t debug;                                     // 108
    const char* provider;                              // 112
    const char* model_type;                            // 120
    const char* modeling_unit;                         // 128
    const char* bpe_vocab;                             // 136
    const char* telespeech_ctc;                        // 144
    // The block covers bytes 152 to 503, 352 in all. If a member is split out of it, the block
    // must shrink by the same amount or everything behind it moves.
    unsigned char other_families[504 - 152];           // sense_voice .. cohere_transcribe
};

// The float is followed by 4 bytes of padding, so this takes 16 bytes.
struct SherpaOnnxOfflineLMConfig {
    const char* model;
    float scale;
};

struct SherpaOnnxHomophoneReplacerConfig {
    const char* dict_dir;
    const char* lexicon;
    const char* rule_fsts;
};

// Start from a zeroed struct, as emptyConfig does, so that members nobody sets are null or zero.
struct SherpaOnnxOfflineRecognizerConfig {
    SherpaOnnxFeatureConfig feat_config;
    SherpaOnnxOfflineModelConfig model_config;
    SherpaOnnxOfflineLMConfig lm_config;
    const char* decoding_method;
    int32_t max_active_paths;
    const char* hotwords_file;
    float hotwords_score;
    const char* rule_fsts;
    const char* rule_fars;
    float blank_penalty;
    SherpaOnnxHomophoneReplacerConfig hr;
};

// The worker reads only text. The other members keep the struct at the size asserted below.
struct SherpaOnnxOfflineRecognizerResult {
    const char* text;
    float* timestamps;
    int32_t count;
    const char* tokens;
    const char* const* tokens_arr;
    const char* json;
    const char* lang;
    const char* emotion;
    const char* event;
    float* durations;
    float* ys_log_probs;
    const float* segment_timestamps;
    const float* segment_durations;
    const char* segment_texts;
    const char* const* segment_texts_arr;
    int32_t segment_count;
};

const SherpaOnnxOfflineRecognizer*
SherpaOnnxCreateOfflineRecognizer(const SherpaOnnxOfflineRecognizerConfig* config);
void SherpaOnnxDestroyOfflineRecognizer(const SherpaOnnxOfflineRecognizer* recognizer);
// Applies a new configuration to an existing recognizer; SpeechEngine uses it to change language
// and task without loading the model again.
void SherpaOnnxOfflineRecognizerSetConfig(const SherpaOnnxOfflineRecognizer* recognizer,
                                          const SherpaOnnxOfflineRecognizerConfig* config);
const SherpaOnnxOfflineStream* SherpaOnnxCreateOfflineStream(const SherpaOnnxOfflineRecognizer* recognizer);
void SherpaOnnxDestroyOfflineStream(const SherpaOnnxOfflineStream* stream);
// The count is an int32 number of samples, not bytes.
void SherpaOnnxAcceptWaveformOffline(const SherpaOnnxOfflineStream* stream, int32_t sample_rate,
                                     const float* samples, int32_t n);
void SherpaOnnxDecodeOfflineStream(const SherpaOnnxOfflineRecognizer* recognizer,
                                   const SherpaOnnxOfflineStream* stream);
const SherpaOnnxOfflineRecognizerResult*
SherpaOnnxGetOfflineStreamResult(const SherpaOnnxOfflineStream* stream);
void SherpaOnnxDestroyOfflineRecognizerResult(const SherpaOnnxOfflineRecognizerResult* result);
const char* SherpaOnnxGetVersionStr();
}

static_assert(sizeof(SherpaOnnxOfflineWhisperModelConfig) == 48);
static_assert(sizeof(SherpaOnnxOfflineModelConfig) == 504);
static_assert(sizeof(SherpaOnnxOfflineRecognizerConfig) == 608);
static_assert(sizeof(SherpaOnnxOfflineRecognizerResult) == 128);
// 8 bytes of feat_config plus offset 108 inside the model configuration.
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, model_config) +
                  offsetof(SherpaOnnxOfflineModelConfig, debug) ==
              116);
// 8 + 504 + 16: the feature, model and language model parts come before it.
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, decoding_method) == 528);
// The three pointers of hr fill the rest: 584 + 24 = 608.
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, hr) == 584);
