#include "map/plane_line.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "map/rotation.h"
#include "text/word_walk.h"

namespace pelmory {

namespace {

using text_detail::NumberWord;
using text_detail::WordToInt16;
using text_detail::WordToLow32;
using text_detail::WordToSingle;

constexpr std::int32_t kPlaneWords = 18;
constexpr std::int32_t kTextureWord = 9;  // the one word that is not a number
constexpr std::int32_t kFirstAlignmentWord = 10;
constexpr std::int32_t kAxesWords = 22;       // a line with texture axes has at least these
constexpr std::int32_t kAxesPlaneWords = 28;  // up to its value
constexpr std::int32_t kContentsWord = 15;
constexpr std::int32_t kAxesContentsWord = 25;

// The number words of each reading, by word index: every member of either layout, or only the
// rotation and the three trailing numbers of either layout.
constexpr std::uint32_t kAllNumbers =
    (((std::uint32_t{1} << kPlaneWords) - 1) & ~(std::uint32_t{1} << kTextureWord)) | (0x3Fu << kAxesWords);
constexpr std::uint32_t kChangeableNumbers = (1u << 12) | (7u << kContentsWord) | (1u << kAxesWords) |
                                             (7u << kAxesContentsWord);

// The texture as a fixed-width text, lower-cased as it is stored (AsciiLower: only A to Z
// change, whatever the locale). The plane is zero on entry, so only the kept bytes are written:
// the rest of the field is zero already.
[[gnu::always_inline]] inline void StoreLowerCase(FixedText<80>& texture, std::string_view word) {
    const std::size_t stored = word.size() < sizeof texture.bytes ? word.size() : sizeof texture.bytes;
    for (std::size_t at = 0; at < stored; ++at) texture.bytes[at] = AsciiLower(word[at]);
}

// Stores a number word into the member of its meaning (its index in a line without texture axes).
[[gnu::always_inline]] inline void StoreNumber(std::int32_t meaning, const NumberWord& number, PlaneRecord& plane) {
    switch (meaning) {
        case 0: plane.points[0].x = WordToInt16(number); break;
        case 1: plane.points[0].y = WordToInt16(number); break;
        case 2: plane.points[0].z = WordToInt16(number); break;
        case 3: plane.points[1].x = WordToInt16(number); break;
        case 4: plane.points[1].y = WordToInt16(number); break;
        case 5: plane.points[1].z = WordToInt16(number); break;
        case 6: plane.points[2].x = WordToInt16(number); break;
        case 7: plane.points[2].y = WordToInt16(number); break;
        case 8: plane.points[2].z = WordToInt16(number); break;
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

// The words of an annotated read are read a second time to find what they lost; a read without
// notes does none of this.
void NoteWord(std::int32_t meaning, std::string_view word, ReadNotes& notes, std::int32_t item) {
    if (meaning == kTextureWord) {
        if (word.size() > sizeof(PlaneRecord::texture)) notes.textureCut.Add(item);
        return;
    }
    bool holdsNumber = false;
    const double number = ParseNumber(word, holdsNumber);
    if (!holdsNumber) {
        notes.noNumber.Add(item);
        return;
    }
    const bool wholeNumberMember = meaning < 9 || meaning == 10 || meaning == 11;
    const bool singleMember = meaning >= 12 && meaning <= 14;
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

// A word from word 10 on that begins with "[" or ends with "]": on a line that is no texture-axis
// face, neither layout can place its words.
[[gnu::always_inline]] inline bool IsStrayBracket(std::int32_t index, const char* first, const char* last) {
    return index >= kFirstAlignmentWord && (*first == '[' || last[-1] == ']');
}

// Whether NoteWord would note nothing for a number word of that standard index: a plain whole
// number its member holds exactly, or a rotation or scale a single holds. Every other number
// word (a fraction of a point, an exponent, no number at all) is left to NoteWord; the walk
// reads whole numbers nearly always, so a read with notes costs little more than one without
// (bench/run's instructions of the whole run on max.map, which reads with notes).
// PlaneLine.NotesWhatEveryWordReadPlainlyWouldNote holds it to the rule applied to every word.
[[gnu::always_inline]] inline bool KeptExactly(std::int32_t meaning, const NumberWord& number) {
    // The rotation and the scales note only a number beyond a single's range: one within it is
    // kept, fraction or not. A value of 0 may stand for a word that held no number.
    if (meaning >= 12 && meaning <= 14 && !number.isWhole)
        return number.value != 0 && std::fabs(number.value) <= std::numeric_limits<float>::max();
    if (!number.isWhole) return false;
    if (meaning < 9 || meaning == 10 || meaning == 11) return number.whole >= -32768 && number.whole <= 32767;
    if (meaning >= 15) return number.whole >= -2147483648LL && number.whole <= 4294967295LL;
    return true;  // a whole number of at most 15 digits is a finite single
}

// The first words of a line as one walk finds them. Each word of the standard layout goes
// straight into its member as the walk reads it (the walk's steps know their word's index when
// they are compiled); the numbers behind texture axes are kept until the line is known to have
// them. Where a word stands is kept, as an offset from the start of the walked copy (the same
// as in the line), for every word when kEveryPosition is set and otherwise only for the words
// the rest of the reading may look at again: every word that is not a number its member holds
// exactly. A number word read whole that way is neither a bracket nor a word to note, and the
// commonest word of a fixed-layout read, so it costs only its store.
//
// It stands for the plain reading, FirstWords and then ParseNumber and the member's conversion
// word by word, which costs far more (BM_ReadMap_MaxSize, and bench/run's instructions of the
// whole run on max.map). PlaneLineFastPaths.InPlaceWordsAgreeWithTheWordByWordRule holds it to
// that reading.
template <bool kEveryPosition>
struct LineWords {
    static constexpr bool kReadsNumbers = true;
    explicit LineWords(PlaneRecord& into) : plane(into) {}
    PlaneRecord& plane;
    const char* base = nullptr;  // the start of the copy walked
    std::uint32_t start[kAxesPlaneWords];
    std::uint32_t end[kAxesPlaneWords];
    NumberWord behindAxes[kAxesPlaneWords - kAxesWords];  // words 22 to 27 read as numbers
    std::uint32_t placed = 0;        // bit i: start[i] and end[i] are set
    std::uint32_t bracketEdges = 0;  // bit i: word i begins with "[" or ends with "]"
    // bit i: word i may have lost something its notes must count (a number word not read as a
    // number, one its member does not hold exactly, a texture beyond its width)
    std::uint32_t toNote = 0;

    [[gnu::always_inline]] void Place(std::int32_t index, const char* wordFirst, const char* wordLast) {
        start[index] = static_cast<std::uint32_t>(wordFirst - base);
        end[index] = static_cast<std::uint32_t>(wordLast - base);
        placed |= std::uint32_t{1} << index;
    }
    [[gnu::always_inline]] void Word(std::int32_t index, const char* wordFirst, const char* wordLast) {
        Place(index, wordFirst, wordLast);
        if (IsStrayBracket(index, wordFirst, wordLast)) bracketEdges |= std::uint32_t{1} << index;
        const auto size = static_cast<std::size_t>(wordLast - wordFirst);
        if (index == kTextureWord) {
            StoreLowerCase(plane.texture, std::string_view(wordFirst, size));
            if (size > sizeof(PlaneRecord::texture)) toNote |= std::uint32_t{1} << index;
        } else {
            toNote |= std::uint32_t{1} << index;
        }
    }
    // wholeWord: the number took the whole word, which then holds no bracket.
    [[gnu::always_inline]] void Number(std::int32_t index, const char* wordFirst, const char* wordLast,
                                       const NumberWord& number, bool wholeWord) {
        const std::int32_t meaning = index < kPlaneWords ? index : index - (kAxesWords - 12);
        if (wholeWord && KeptExactly(meaning, number)) {
            if constexpr (kEveryPosition) Place(index, wordFirst, wordLast);
        } else {
            Word(index, wordFirst, wordLast);
        }
        if (index < kPlaneWords) {
            StoreNumber(index, number, plane);
        } else if (index >= kAxesWords) {
            behindAxes[index - kAxesWords] = number;
        }
    }
};

// The words after the first kAxesPlaneWords, which only matter for their brackets.
struct LaterWords {
    static constexpr bool kReadsNumbers = false;
    bool strayBracket = false;
    void Word(std::int32_t, const char* first, const char* last) {
        strayBracket = strayBracket || IsStrayBracket(kFirstAlignmentWord, first, last);
    }
};

// Walks the words of a line ended by a zero byte, the number words of numberMask read as
// numbers; -1 at a zero byte inside the line.
template <std::uint32_t kNumberMask, typename Words>
std::int32_t WalkLine(const text_detail::ZeroEndedText& copy, Words& words, bool& laterStrayBracket) {
    const char* at = copy.begin();
    const std::int32_t used = text_detail::WalkFixedWords<kNumberMask>(
        at, copy.end(), words, std::make_integer_sequence<std::int32_t, kAxesPlaneWords>());
    if (used == kAxesPlaneWords) {
        LaterWords later;
        if (!text_detail::WalkEveryWord(at, copy.end(), later)) return -1;
        laterStrayBracket = later.strayBracket;
    }
    return used;
}

// The standard word index that a word of a texture-axis line stands for, or -1 for a word of
// the axes: words 22 to 27 are the rotation to the value, like words 12 to 17.
std::int32_t StandardIndex(std::int32_t index, bool textureAxes) {
    if (!textureAxes || index <= kTextureWord) return index < kPlaneWords ? index : -1;
    if (index >= kAxesWords && index < kAxesPlaneWords) return index - (kAxesWords - 12);
    return -1;
}

// Where the words after the texture stand, by slot: words 10 to 17 of a standard line, and for
// a line with texture axes its words 22 to 27 behind the axes, which stand for both offsets.
void NoteWhereWordsStand(const LineWords<true>& found, std::int32_t used, bool textureAxes, FaceSource& face) {
    const std::int32_t firstSlotWord = textureAxes ? kAxesWords - 2 : kTextureWord + 1;
    std::int32_t slots = used - firstSlotWord;
    slots = slots < 0 ? 0 : (slots > kFaceSlots ? kFaceSlots : slots);
    face.slotsPresent = static_cast<std::uint8_t>(slots);
    for (std::int32_t slot = textureAxes ? kRotationSlot : 0; slot < slots; ++slot) {
        face.wordStart[slot] = static_cast<std::uint16_t>(found.start[firstSlotWord + slot]);
        face.wordEnd[slot] = static_cast<std::uint16_t>(found.end[firstSlotWord + slot]);
    }
    face.hasTexture = used > kTextureWord;
    face.textureAxes = textureAxes;
    face.lastWordEnd = used > 0 ? static_cast<std::uint16_t>(found.end[used - 1]) : 0;
}

// The words of each layout that stand for a member, by index: words 0 to 17 of a standard line;
// of a line with texture axes words 0 to 9 and 22 to 27.
constexpr std::uint32_t kStandardMembers = (std::uint32_t{1} << kPlaneWords) - 1;
constexpr std::uint32_t kAxesMembers = ((std::uint32_t{1} << kFirstAlignmentWord) - 1) | (0x3Fu << kAxesWords);

// Walks a line in a copy ended by a zero byte.
template <std::uint32_t kNumberMask, typename Words>
std::int32_t FindWords(std::string_view line, Words& found, bool& laterStrayBracket) {
    const text_detail::ZeroEndedText copy(line);
    found.base = copy.begin();
    return WalkLine<kNumberMask>(copy, found, laterStrayBracket);
}

template <std::uint32_t kNumberMask, bool kEveryPosition>
PlaneLineShape ReadLine(std::string_view line, PlaneRecord& plane, ReadNotes* notes, std::int32_t item,
                        FaceSource* face) {
    LineWords<kEveryPosition> found(plane);
    bool laterStrayBracket = false;
    std::int32_t used = FindWords<kNumberMask>(line, found, laterStrayBracket);
    if (used < 0) {
        // The reader gives no zero byte; the words of a line end at one.
        line = line.substr(0, line.find('\0'));
        plane = PlaneRecord{};
        found.placed = 0;
        found.bracketEdges = 0;
        found.toNote = 0;
        used = FindWords<kNumberMask>(line, found, laterStrayBracket);
    }
    const auto word = [&found, line](std::int32_t index) {
        return std::string_view(line.data() + found.start[index], found.end[index] - found.start[index]);
    };
    // A word not placed is a number its member holds exactly, and no bracket.
    const auto isBracket = [&found, &word](std::int32_t index, std::string_view bracket) {
        return ((found.placed >> index) & 1) != 0 && word(index) == bracket;
    };

    const bool textureAxes = used >= kAxesWords && isBracket(10, "[") && isBracket(15, "]") && isBracket(16, "[") &&
                             isBracket(21, "]");
    // Only a kept line is read by the layout of texture axes; the fixed layout refuses such a map.
    const bool axesLayout = textureAxes && face != nullptr;
    if (axesLayout) {
        // Words 10 to 17 are parts of the axes: the members after the texture come from the words
        // behind them.
        const PlaneRecord standard = plane;
        plane = PlaneRecord{};
        plane.points[0] = standard.points[0];
        plane.points[1] = standard.points[1];
        plane.points[2] = standard.points[2];
        plane.texture = standard.texture;
        for (std::int32_t index = kAxesWords; index < used && index < kAxesPlaneWords; ++index) {
            if (((kNumberMask >> index) & 1) != 0)
                StoreNumber(StandardIndex(index, true), found.behindAxes[index - kAxesWords], plane);
        }
    }
    if (notes) {
        const std::uint32_t present = (std::uint32_t{1} << used) - 1;  // used is at most 28
        const std::uint32_t members = present & (axesLayout ? kAxesMembers : kStandardMembers);
        for (std::uint32_t noted = members & found.toNote; noted != 0;
             noted &= noted - 1) {
            const auto index = static_cast<std::int32_t>(std::countr_zero(noted));
            NoteWord(StandardIndex(index, axesLayout), word(index), *notes, item);
        }
    }
    if constexpr (kEveryPosition) {
        NoteWhereWordsStand(found, used, axesLayout, *face);
        face->rotation = plane.rotation;
        face->contents = plane.contents;
        face->surfaceFlags = plane.surfaceFlags;
        face->value = plane.value;
    }
    const bool strayBrackets = !textureAxes && (found.bracketEdges != 0 || laterStrayBracket);
    return {textureAxes, used > (textureAxes ? kAxesContentsWord : kContentsWord), strayBrackets};
}

}  // namespace

PlaneLineShape ReadPlaneLine(std::string_view line, PlaneRecord& plane, ReadNotes* notes, std::int32_t item,
                             FaceSource* face, PlaneNumbers numbers) {
    // Where the words stand is only kept for a face.
    if (numbers == PlaneNumbers::Changeable) {
        if (face) return ReadLine<kChangeableNumbers, true>(line, plane, notes, item, face);
        return ReadLine<kChangeableNumbers, false>(line, plane, notes, item, face);
    }
    if (face) return ReadLine<kAllNumbers, true>(line, plane, notes, item, face);
    return ReadLine<kAllNumbers, false>(line, plane, notes, item, face);
}

}  // namespace pelmory
