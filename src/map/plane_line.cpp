#include "map/plane_line.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "map/rotation.h"
#include "text/byte_scan.h"
#include "text/word_walk.h"

namespace pelmory {

namespace {

using text_detail::NumberWord;
using text_detail::WordToInt16;
using text_detail::WordToLow32;
using text_detail::WordToSingle;

constexpr std::int32_t kPlaneWords = 18;
constexpr std::int32_t kTextureWord = 9;  // the one word that is not a number
constexpr std::int32_t kAxesWords = 22;       // a line with texture axes has at least these
constexpr std::int32_t kAxesPlaneWords = 28;  // up to its value
constexpr std::int32_t kContentsWord = 15;
constexpr std::int32_t kAxesContentsWord = 25;
constexpr std::uint32_t kNumberWords =
    ((std::uint32_t{1} << kPlaneWords) - 1) & ~(std::uint32_t{1} << kTextureWord);

// Only A to Z change: bytes 128 to 255 stay as they are, whatever the locale. Eight bytes are
// changed at a time: for each byte below 128, adding 128 - 'A' sets its top bit when it is 'A'
// or above, adding 128 - 'Z' - 1 when it is above 'Z'; no sum carries into the next byte, so
// the flags are exact for every byte, and a flagged byte gets the 32 of lower case.
std::uint64_t LowerCaseBlock(std::uint64_t block) {
    using byte_scan::kHighBits;
    using byte_scan::kOnes;
    const std::uint64_t low = block & ~kHighBits;
    const std::uint64_t fromA = low + kOnes * (0x80 - 'A');
    const std::uint64_t beyondZ = low + kOnes * (0x80 - 'Z' - 1);
    const std::uint64_t upper = fromA & ~beyondZ & ~block & kHighBits;
    return block | (upper >> 2);
}

// The texture as a fixed-width text, then lower-cased where it was stored. The plane is zero on
// entry, so only the kept bytes are copied: the rest of the field is zero already.
void StoreLowerCase(FixedText<80>& texture, std::string_view word) {
    const std::size_t width = sizeof texture.bytes;
    const std::size_t stored = word.size() < width ? word.size() : width;
    if (stored > 0) std::memcpy(texture.bytes, word.data(), stored);
    for (std::size_t at = 0; at < stored; at += 8) {
        const std::uint64_t block = LowerCaseBlock(byte_scan::LoadBlock(texture.bytes + at));
        std::memcpy(texture.bytes + at, &block, sizeof block);
    }
}

// Inlined into the walk, where each word's index is known, so that each word goes straight to
// its member.
[[gnu::always_inline]] inline void StoreWord(std::int32_t index, std::string_view word,
                                             const NumberWord& number, PlaneRecord& plane) {
    switch (index) {
        case 0: plane.points[0].x = WordToInt16(number); break;
        case 1: plane.points[0].y = WordToInt16(number); break;
        case 2: plane.points[0].z = WordToInt16(number); break;
        case 3: plane.points[1].x = WordToInt16(number); break;
        case 4: plane.points[1].y = WordToInt16(number); break;
        case 5: plane.points[1].z = WordToInt16(number); break;
        case 6: plane.points[2].x = WordToInt16(number); break;
        case 7: plane.points[2].y = WordToInt16(number); break;
        case 8: plane.points[2].z = WordToInt16(number); break;
        case kTextureWord: StoreLowerCase(plane.texture, word); break;
        case 10: plane.xOffset = WordToInt16(number); break;
        case 11: plane.yOffset = WordToInt16(number); break;
        case 12: plane.rotation = RotationAtLeastZero(WordToSingle(number)); break;
        case 13: plane.xScale = WordToSingle(number); break;
        case 14: plane.yScale = WordToSingle(number); break;
        case 15: plane.contents = WordToLow32(number); break;
        case 16: plane.surfaceFlags = WordToLow32(number); break;
        case 17: plane.value = WordToLow32(number); break;
        default: break;
    }
}

// The same for a word read as a number by itself.
void StoreWord(std::int32_t index, std::string_view word, double number, PlaneRecord& plane) {
    StoreWord(index, word, NumberWord{false, 0, number}, plane);
}

// The words of an annotated read are read a second time to find what they lost; a read without
// notes does none of this.
void NoteWord(std::int32_t index, std::string_view word, ReadNotes& notes, std::int32_t item) {
    if (index == kTextureWord) {
        if (word.size() > sizeof(PlaneRecord::texture)) notes.textureCut.Add(item);
        return;
    }
    bool holdsNumber = false;
    const double number = ParseNumber(word, holdsNumber);
    if (!holdsNumber) {
        notes.noNumber.Add(item);
        return;
    }
    const bool wholeNumberMember = index < 9 || index == 10 || index == 11;
    const bool singleMember = index >= 12 && index <= 14;
    bool inRange = true;
    if (wholeNumberMember) {
        inRange = number >= -32768.5 && number < 32767.5;  // what rounds into 16 bits
    } else if (singleMember) {
        inRange = !std::isfinite(number) || std::isfinite(ToSingle(number));
    } else {
        inRange = number >= -2147483648.5 && number < 4294967295.5;  // what 32 bits hold
    }
    if (!inRange) {
        notes.outOfRange.Add(item);
    } else if (wholeNumberMember && number != std::floor(number)) {
        notes.rounded.Add(item);
    }
}

// Decision of the layout by the bracket words: "[" and "]" around each four-number axis.
bool HoldsTextureAxes(const std::string_view* words, std::int32_t used) {
    return used >= kAxesWords && words[10] == "[" && words[15] == "]" && words[16] == "[" &&
           words[21] == "]";
}

// Whether a line that is no texture-axis face has a word from word 10 on that begins with "["
// or ends with "]". Only a line that holds a bracket at all is split into its words.
bool HoldsStrayBrackets(std::string_view line) {
    if (line.find_first_of("[]") == std::string_view::npos) return false;
    std::string split(line.substr(0, line.find('\0')));
    SplitWords(split);
    WordCursor cursor(split);
    std::int32_t index = 0;
    for (std::string_view word = cursor.Next(); !word.empty(); word = cursor.Next(), ++index) {
        if (index >= 10 && (word.front() == '[' || word.back() == ']')) return true;
    }
    return false;
}

// The standard word index that a word of a texture-axis line stands for, or -1 for a word of
// the axes: words 22 to 27 are the rotation to the value, like words 12 to 17.
std::int32_t StandardIndex(std::int32_t index, bool textureAxes) {
    if (!textureAxes || index <= kTextureWord) return index;
    if (index >= kAxesWords && index < kAxesPlaneWords) return index - (kAxesWords - 12);
    return -1;
}

std::uint16_t Offset(std::string_view line, std::string_view word) {
    return static_cast<std::uint16_t>(word.data() - line.data());
}

// Where the words after the texture stand, by slot: words 10 to 17 of a standard line, and for
// a line with texture axes its words 22 to 27 behind the axes, which stand for both offsets.
void NoteWhereWordsStand(std::string_view line, const std::string_view* words, std::int32_t used,
                         bool textureAxes, FaceSource& face) {
    const std::int32_t firstSlotWord = textureAxes ? kAxesWords - 2 : kTextureWord + 1;
    std::int32_t slots = used - firstSlotWord;
    slots = slots < 0 ? 0 : (slots > kFaceSlots ? kFaceSlots : slots);
    face.slotsPresent = static_cast<std::uint8_t>(slots);
    for (std::int32_t slot = textureAxes ? kRotationSlot : 0; slot < slots; ++slot) {
        const std::string_view word = words[firstSlotWord + slot];
        face.wordStart[slot] = Offset(line, word);
        face.wordEnd[slot] = static_cast<std::uint16_t>(face.wordStart[slot] + word.size());
    }
    face.hasTexture = used > kTextureWord;
    face.textureAxes = textureAxes;
    face.lastWordEnd =
        used > 0 ? static_cast<std::uint16_t>(Offset(line, words[used - 1]) + words[used - 1].size())
                 : 0;
}

// The members a run may change, from the words of either layout: the texture, the rotation
// and the three trailing numbers. Nothing else is read.
void StoreChangeableWords(const std::string_view* words, const double* numbers, std::int32_t used,
                          bool textureAxes, PlaneRecord& plane) {
    if (used > kTextureWord) StoreLowerCase(plane.texture, words[kTextureWord]);
    const std::int32_t rotation = textureAxes ? kAxesWords : 12;
    for (std::int32_t meaning = 12; meaning < kPlaneWords; ++meaning) {
        const std::int32_t index = rotation + meaning - 12;
        if (index >= used) break;
        if (meaning == 12 || meaning >= 15) StoreWord(meaning, words[index], numbers[index], plane);
    }
}

// A line kept with its own text: every word up to the value of either layout is found, and
// only the words the run may change are read as numbers unless all are wanted.
PlaneLineShape ReadKeptPlaneLine(std::string_view line, PlaneRecord& plane, ReadNotes* notes,
                                 std::int32_t item, FaceSource& face, bool allNumbers) {
    constexpr std::uint32_t kChangeable = (1u << 12) | (7u << 15) | (1u << 22) | (7u << 25);
    constexpr std::uint32_t kAxesNumbers = 0x3Fu << kAxesWords;
    const std::uint32_t wanted = allNumbers ? (kNumberWords | kAxesNumbers) : kChangeable;
    std::string_view words[kAxesPlaneWords];
    double numbers[kAxesPlaneWords];
    std::int32_t used = FirstWords(line, words, kAxesPlaneWords, wanted, numbers);
    if (used < 0) {
        // The reader gives no zero byte; text after one is not part of the line's words.
        line = line.substr(0, line.find('\0'));
        used = FirstWords(line, words, kAxesPlaneWords, wanted, numbers);
    }
    const bool textureAxes = HoldsTextureAxes(words, used);
    if (allNumbers || notes) {
        for (std::int32_t index = 0; index < used; ++index) {
            const std::int32_t meaning = StandardIndex(index, textureAxes);
            if (meaning < 0 || meaning >= kPlaneWords) continue;
            const bool read = meaning == kTextureWord || ((wanted >> index) & 1) != 0;
            if (read) StoreWord(meaning, words[index], numbers[index], plane);
            if (notes) NoteWord(meaning, words[index], *notes, item);
        }
    } else {
        StoreChangeableWords(words, numbers, used, textureAxes, plane);
    }
    NoteWhereWordsStand(line, words, used, textureAxes, face);
    face.rotation = plane.rotation;
    face.contents = plane.contents;
    face.surfaceFlags = plane.surfaceFlags;
    face.value = plane.value;
    return {textureAxes, used > (textureAxes ? kAxesContentsWord : kContentsWord),
            !textureAxes && HoldsStrayBrackets(line)};
}

// Whether NoteWord would note nothing for a plain whole number in the word of that index: one
// its member holds exactly. Every other number word (a fraction, an exponent, no number at all)
// is left to NoteWord; the walk reads whole numbers nearly always, so an annotated read costs
// little more than a plain one.
[[gnu::always_inline]] inline bool KeptExactly(std::int32_t index, const NumberWord& number) {
    if (!number.isWhole) return false;
    if (index < 9 || index == 10 || index == 11) return number.whole >= -32768 && number.whole <= 32767;
    if (index >= 15) return number.whole >= -2147483648LL && number.whole <= 4294967295LL;
    return true;  // a whole number of at most 15 digits is a finite single
}

// The words of a standard line, each stored into its member as the walk reads it; of the
// words themselves only whether the offset word is "[" is kept, for the texture axes. When the
// read is annotated, the words that NoteWord must look at are kept aside, and noted only once
// the walk has read the whole line: a line it gives up on is read again by the splitter.
struct PlaneStore {
    static constexpr bool kReadsNumbers = true;
    // The words kept aside are left unset until kept: setting them all for every line would
    // cost more than the notes.
    PlaneStore(PlaneRecord& record, bool annotatedRead) : plane(record), annotated(annotatedRead) {}
    PlaneRecord& plane;
    bool annotated;
    bool offsetIsBracket = false;
    std::uint32_t toNote = 0;  // bit i: word i
    const char* wordStart[kPlaneWords];
    std::size_t wordSize[kPlaneWords];

    [[gnu::always_inline]] void Word(std::int32_t index, const char* first, const char* last) {
        const std::string_view word(first, static_cast<std::size_t>(last - first));
        StoreWord(index, word, NumberWord{}, plane);
        if (annotated && index == kTextureWord && word.size() > sizeof(PlaneRecord::texture)) Keep(index, word);
    }
    [[gnu::always_inline]] void Number(std::int32_t index, const char* first, const char* last,
                                       const NumberWord& number) {
        StoreWord(index, std::string_view(), number, plane);
        if (index == 10) offsetIsBracket = last - first == 1 && *first == '[';
        if (annotated && !KeptExactly(index, number))
            Keep(index, std::string_view(first, static_cast<std::size_t>(last - first)));
    }
    void Keep(std::int32_t index, std::string_view word) {
        toNote |= std::uint32_t{1} << index;
        wordStart[index] = word.data();
        wordSize[index] = word.size();
    }
};

// The words of the line split by SplitWords, for a line with a zero byte (the reader gives no
// such line; the splitter's own rules hold for it).
std::int32_t SplitLineWords(std::string_view line, std::string& split, std::string_view* words,
                            double* numbers) {
    split.assign(line);
    const std::int32_t wordCount = SplitWords(split);
    const std::int32_t used = wordCount < kPlaneWords ? wordCount : kPlaneWords;
    WordCursor cursor(split);
    for (std::int32_t index = 0; index < used; ++index) {
        words[index] = cursor.Next();
        numbers[index] = index != kTextureWord ? ParseNumber(words[index]) : 0.0;
    }
    return used;
}

}  // namespace

PlaneLineShape ReadPlaneLine(std::string_view line, PlaneRecord& plane, ReadNotes* notes, std::int32_t item,
                             FaceSource* face, bool allNumbers) {
    if (face) return ReadKeptPlaneLine(line, plane, notes, item, *face, allNumbers);
    std::string split;
    std::int32_t used = -1;
    bool offsetIsBracket = false;
    {
        const text_detail::ZeroEndedText copy(line);
        PlaneStore store{plane, notes != nullptr};
        used = text_detail::WalkFixedWords<kNumberWords>(
            copy.begin(), copy.end(), store, std::make_integer_sequence<std::int32_t, kPlaneWords>());
        offsetIsBracket = store.offsetIsBracket;
        if (used < 0) plane = PlaneRecord{};  // read again below, by the splitter's rules
        if (used >= 0 && notes)
            for (std::int32_t index = 0; store.toNote >> index; ++index)
                if ((store.toNote >> index) & 1)
                    NoteWord(index, std::string_view(store.wordStart[index], store.wordSize[index]), *notes, item);
    }
    if (used < 0) {
        std::string_view words[kPlaneWords];
        double numbers[kPlaneWords];  // set for every number word that is found
        numbers[kTextureWord] = 0.0;
        used = FirstWords(line, words, kPlaneWords, kNumberWords, numbers);
        if (used < 0) used = SplitLineWords(line, split, words, numbers);
        for (std::int32_t index = 0; index < used; ++index) {
            StoreWord(index, words[index], numbers[index], plane);
            if (notes) NoteWord(index, words[index], *notes, item);
        }
        offsetIsBracket = used == kPlaneWords && words[10] == "[";
    }
    // Only a line whose offset word is "[" can carry axes; its later words are found then, up
    // to the contents word of that layout.
    if (used < kPlaneWords || !offsetIsBracket) return {false, used > kContentsWord, HoldsStrayBrackets(line)};
    constexpr std::int32_t kWanted = kAxesContentsWord + 1;
    std::string_view more[kWanted];
    std::int32_t found = 0;
    if (split.empty()) {
        found = FirstWords(line, more, kWanted);
    } else {
        WordCursor cursor(split);
        while (found < kWanted && !(more[found] = cursor.Next()).empty()) ++found;
    }
    if (!HoldsTextureAxes(more, found)) return {false, true, HoldsStrayBrackets(line)};
    return {true, found > kAxesContentsWord, false};
}

}  // namespace pelmory
