// The number rules one at a time: reading the number words that maps and material files hold,
// and writing numbers as the writer and the tidy pass do. Each benchmark works through a fixed
// list of values, so items per second compare across changes.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "text/text.h"
#include "workload.h"

namespace pelmory::bench {

namespace {

constexpr int kValues = 4096;

std::string Digits(Random& random, int count) {
    std::string digits;
    for (int n = 0; n < count; ++n) digits += static_cast<char>('0' + random.Between(0, 9));
    return digits;
}

enum class NumberForm { Integers, ShortDecimals, LongAndExponent, Radix, MapFractions };

// Words as they stand in map and material files: coordinates and flags, short fractions of
// rotations and scales, exporters' six-decimal and exponent forms, and the "&H" and "0x" forms
// of material operands. MapFractions are the words of plane lines that are not whole numbers,
// about as often in each form as in the public maps: eighths and other short fractions, the ten
// decimals of exporters, six decimals, a few three to five, and tiny exponent forms.
std::vector<std::string> NumberWords(NumberForm form) {
    Random random(static_cast<std::uint64_t>(form) + 51);
    std::vector<std::string> words;
    while (words.size() < kValues) {
        std::string word;
        switch (form) {
            case NumberForm::Integers:
                AppendIntegerText(word, random.Percent(30) ? 0 : random.Between(-4096, 4096));
                if (random.Percent(5)) word = "134217728";
                break;
            case NumberForm::ShortDecimals:
                AppendIntegerText(word, random.Between(-400, 400));
                word += '.';
                word += Digits(random, random.Between(1, 2));
                break;
            case NumberForm::LongAndExponent:
                AppendIntegerText(word, random.Between(-5000, 5000));
                word += '.' + Digits(random, random.Between(6, 17));
                if (random.Percent(50)) {
                    word += random.Percent(80) ? 'e' : 'D';
                    AppendIntegerText(word, random.Between(-320, 310));
                }
                break;
            case NumberForm::MapFractions: {
                static const char* const kEighths[] = {".5", ".25", ".125", ".75", ".375", ".875"};
                const std::int32_t kind = random.Between(0, 99);
                if (kind < 98) AppendIntegerText(word, random.Between(-4096, 4096));
                if (kind < 40) {
                    word += kEighths[random.Between(0, 5)];
                } else if (kind < 65) {
                    word += '.' + Digits(random, random.Between(1, 2));
                } else if (kind < 85) {
                    word += '.' + Digits(random, 10);
                } else if (kind < 93) {
                    word += random.Percent(25) ? ".000000" : '.' + Digits(random, 6);
                } else if (kind < 98) {
                    word += '.' + Digits(random, random.Between(3, 5));
                } else {
                    word = (random.Percent(50) ? "-" : "") + Digits(random, 1) + '.' + Digits(random, 5) +
                           "e-" + std::to_string(random.Between(15, 17));
                }
                break;
            }
            case NumberForm::Radix: {
                static const char* const kPrefixes[] = {"&H", "&h", "&O", "&B", "&", "0x"};
                const int prefix = random.Between(0, 5);
                word = kPrefixes[prefix];
                const int length = random.Between(1, 8);
                for (int n = 0; n < length; ++n) {
                    const int limit = prefix < 2 || prefix == 5 ? 15 : prefix == 3 ? 1 : 7;
                    word += "0123456789ABCDEF"[random.Between(0, limit)];
                }
                break;
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

void BM_ParseNumber(benchmark::State& state, NumberForm form) {
    const std::vector<std::string> words = NumberWords(form);
    std::size_t bytes = 0;
    for (const std::string& word : words) bytes += word.size();
    for (auto _ : state) {
        double sum = 0;
        for (const std::string& word : words) sum += ParseNumber(word);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(words.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK_CAPTURE(BM_ParseNumber, Integers, NumberForm::Integers);
BENCHMARK_CAPTURE(BM_ParseNumber, ShortDecimals, NumberForm::ShortDecimals);
BENCHMARK_CAPTURE(BM_ParseNumber, LongAndExponent, NumberForm::LongAndExponent);
BENCHMARK_CAPTURE(BM_ParseNumber, Radix, NumberForm::Radix);
BENCHMARK_CAPTURE(BM_ParseNumber, MapFractions, NumberForm::MapFractions);

// The values number words give, whole numbers and the fractions of plane lines, converted to
// the integers of offsets and flags and to the singles of rotations and scales.
std::vector<double> WordValues() {
    std::vector<double> values;
    for (const NumberForm form : {NumberForm::Integers, NumberForm::MapFractions}) {
        for (const std::string& word : NumberWords(form)) values.push_back(ParseNumber(word));
    }
    return values;
}

template <class Convert>
void ConvertAll(benchmark::State& state, Convert convert) {
    const std::vector<double> values = WordValues();
    for (auto _ : state) {
        double sum = 0;
        for (const double value : values) sum += static_cast<double>(convert(value));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

void BM_RoundToInt32(benchmark::State& state) { ConvertAll(state, RoundToInt32); }
BENCHMARK(BM_RoundToInt32);

void BM_ToSingle(benchmark::State& state) { ConvertAll(state, ToSingle); }
BENCHMARK(BM_ToSingle);

// Values of the kinds written: whole-degree and fractional rotations, scales, and quotients
// that need all seven or sixteen digits.
template <class Number>
std::vector<Number> WrittenValues() {
    Random random(7);
    std::vector<Number> values;
    while (values.size() < kValues) {
        const std::int32_t kind = random.Between(0, 3);
        const Number whole = static_cast<Number>(random.Between(-360, 360));
        if (kind == 0) values.push_back(whole);
        if (kind == 1) values.push_back(whole / 4);
        if (kind == 2) values.push_back(whole / static_cast<Number>(random.Between(3, 999)));
        if (kind == 3) values.push_back(whole * static_cast<Number>(1e7));
    }
    return values;
}

template <class Value, class Append>
void WriteAll(benchmark::State& state, const std::vector<Value>& values, Append append) {
    std::string out;
    out.reserve(values.size() * 32);
    for (auto _ : state) {
        out.clear();
        for (const Value value : values) append(out, value);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

void BM_SingleText(benchmark::State& state) { WriteAll(state, WrittenValues<float>(), AppendSingleText); }
BENCHMARK(BM_SingleText);

void BM_DoubleText(benchmark::State& state) { WriteAll(state, WrittenValues<double>(), AppendDoubleText); }
BENCHMARK(BM_DoubleText);

void BM_FormatFixed2(benchmark::State& state) {
    std::vector<double> components;
    Random random(255);
    while (components.size() < kValues) components.push_back(random.Between(0, 25500) / 100.0 / random.Between(1, 3));
    WriteAll(state, components, AppendFormatFixed2);
}
BENCHMARK(BM_FormatFixed2);

// The digits of a value appended as AppendIntegerText appends them: from the tool's digit pairs
// (WriteIntegerText and WriteUnsignedText, which the fixed layout inlines), or by std::to_chars,
// the plain rule they stand beside.
template <bool kPairs, class Integer>
void AppendDigits(std::string& out, Integer value) {
    char digits[kMaxNumberText];
    char* end = nullptr;
    if constexpr (!kPairs) {
        end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    } else if constexpr (std::is_signed_v<Integer>) {
        end = WriteIntegerText(digits, value);
    } else {
        end = WriteUnsignedText(digits, value);
    }
    out.append(digits, static_cast<std::size_t>(end - digits));
}

// Argument 1 writes the digits from the digit pairs, as the tool does; 0 by std::to_chars.
void BM_IntegerText(benchmark::State& state) {
    std::vector<std::int32_t> coordinates;
    Random random(16);
    while (coordinates.size() < kValues) coordinates.push_back(random.Between(-32768, 32767));
    if (state.range(0)) {
        WriteAll(state, coordinates, AppendDigits<true, std::int32_t>);
    } else {
        WriteAll(state, coordinates, AppendDigits<false, std::int32_t>);
    }
}
BENCHMARK(BM_IntegerText)->Arg(1)->Arg(0);

void BM_UnsignedText(benchmark::State& state) {
    // Flags are mostly 0 or a few bits; some are all ones after an AND-NOT of nothing.
    std::vector<std::uint32_t> flags;
    Random random(32);
    while (flags.size() < kValues) {
        const std::int32_t kind = random.Between(0, 3);
        flags.push_back(kind == 0   ? 0u
                        : kind == 1 ? 1u << random.Between(0, 31)
                        : kind == 2 ? static_cast<std::uint32_t>(random.Next())
                                    : 4294967295u);
    }
    if (state.range(0)) {
        WriteAll(state, flags, AppendDigits<true, std::uint32_t>);
    } else {
        WriteAll(state, flags, AppendDigits<false, std::uint32_t>);
    }
}
BENCHMARK(BM_UnsignedText)->Arg(1)->Arg(0);

}  // namespace

}  // namespace pelmory::bench
