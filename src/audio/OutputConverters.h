#pragma once
// The device formats the own ALSA output offers, in the order it tries them,
// and the converters that turn one engine block (128 interleaved stereo float
// frames at 44100 Hz) into device frames of that format.
#include <cstdint>

constexpr int kEngineBlockFrames = 128;
constexpr int kEngineBlockBytes = kEngineBlockFrames * 2 * 4;

// What the rate-changing converters carry from one block to the next. Each
// renderer owns one, so two ports converting at the same time never share it.
struct ConverterState {
    float phase = 0.0f;
    float prevLeft = 0.0f;
    float prevRight = 0.0f;
};

// Converts one engine block into `dest` and answers the bytes written.
using Converter = int32_t (*)(const float* block, void* dest, ConverterState& state);

struct OutputMode {
    int32_t rate;       // Hz
    int32_t bits;       // 16, 24 or 32; 0 = 32-bit float
    int32_t extraBytes; // at least the largest output of one block
    Converter convert;
};

constexpr int kOutputModeCount = 16;
extern const OutputMode OutputModeTable[kOutputModeCount];

// Bytes of one stereo device frame of a row: 4, 6 or 8.
int BytesPerDeviceFrame(const OutputMode& mode);

int32_t ConvertFloat(const float* block, void* dest, ConverterState& state);
int32_t ConvertInt32(const float* block, void* dest, ConverterState& state);
int32_t ConvertInt16(const float* block, void* dest, ConverterState& state);
int32_t ConvertInt24(const float* block, void* dest, ConverterState& state);
int32_t ConvertFloatX2(const float* block, void* dest, ConverterState& state);
int32_t ConvertInt32X2(const float* block, void* dest, ConverterState& state);
int32_t ConvertInt16X2(const float* block, void* dest, ConverterState& state);
int32_t ConvertInt24X2(const float* block, void* dest, ConverterState& state);
int32_t ConvertFloatTo48k(const float* block, void* dest, ConverterState& state);
int32_t ConvertInt32To48k(const float* block, void* dest, ConverterState& state);
int32_t ConvertInt16To48k(const float* block, void* dest, ConverterState& state);
int32_t ConvertInt24To48k(const float* block, void* dest, ConverterState& state);
int32_t ConvertFloatTo96k(const float* block, void* dest, ConverterState& state);
int32_t ConvertInt32To96k(const float* block, void* dest, ConverterState& state);
int32_t ConvertInt16To96k(const float* block, void* dest, ConverterState& state);
int32_t ConvertInt24To96k(const float* block, void* dest, ConverterState& state);
