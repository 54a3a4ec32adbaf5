// A "#DEFAULT" line: the prefix, the ":surf" / ":cont" switches and the operation words.
#include "material/material.h"
#include "text/text.h"

namespace pelmory {

namespace {

struct Operation {
    std::uint8_t mode = kModeSet;
    std::uint32_t operand = 0;
};

// "0x" (lower-case x only) starts a hexadecimal operand, read as the radix form "&h"; anything
// else goes to the number reader as it stands. The low 32 bits of the rounded number are
// kept, so -1 and 4294967295 both give all bits set and 4294967296 gives 0.
std::uint32_t ReadOperand(std::string_view text) {
    double number = 0;
    if (text.starts_with("0x")) {
        std::string radixForm = "&h";
        radixForm += text.substr(2);
        number = ParseNumber(radixForm);
    } else {
        number = ParseNumber(text);
    }
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(RoundToInt64(number)));
}

// "|" selects OR and "~" AND-NOT, and is removed; any other first character means SET and
// stays part of the number, so a word that is no number at all stores SET 0.
Operation ReadOperationWord(std::string_view word) {
    Operation operation;
    if (word.starts_with('|')) {
        operation.mode = kModeOr;
        word.remove_prefix(1);
    } else if (word.starts_with('~')) {
        operation.mode = kModeAndNot;
        word.remove_prefix(1);
    }
    operation.operand = ReadOperand(word);
    return operation;
}

void StoreOperation(MaterialGroup& group, std::uint8_t code, std::uint32_t operand) {
    std::uint8_t* bytes = group.operations + group.operationCount * kOperationBytes;
    bytes[0] = code;
    for (int i = 0; i < 4; ++i) bytes[1 + i] = static_cast<std::uint8_t>(operand >> (8 * i));
    ++group.operationCount;
}

}  // namespace

MaterialGroup ReadGroupLine(std::string text) {
    MaterialGroup group;
    const std::int32_t count = SplitWords(text);
    WordCursor words(text);
    StoreText(group.prefix, words.Next());
    std::uint8_t target = 0;  // every line starts on the surface flags
    for (std::int32_t i = 1; i < count; ++i) {
        const std::string_view word = words.Next();
        if (word == ":surf") {
            target = 0;
        } else if (word == ":cont") {
            target = kTargetContents;
        } else if (group.operationCount < kMaxOperations) {
            const Operation operation = ReadOperationWord(word);
            StoreOperation(group, static_cast<std::uint8_t>(target | operation.mode), operation.operand);
        }
    }
    return group;
}

}  // namespace pelmory
