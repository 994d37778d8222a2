#pragma once

#include <array>
#include <cstdint>

namespace lokmar {

// The life state of one form. Timers and waits of a form stop once its entry reads Closing.
enum FormLife : std::int16_t {
    FormLoaded = 0,
    FormClosing = 1,
    FormUnloaded = 2,
};

// Which entry of the table belongs to which form.
namespace FormStateIndex {
inline constexpr int FormCommunication = 0;
inline constexpr int FormDBControl = 1;
inline constexpr int FormDBInitialization = 2;
inline constexpr int FormScreenSizeSelection = 3;
inline constexpr int FormCheckHandle = 4;
inline constexpr int Count = 10;
} // namespace FormStateIndex

// One life state per form, shared by every form and by the timers that must stop with their form.
// Plain data without Qt so that timer logic outside the UI can read it.
struct FormStateTable {
    std::array<std::int16_t, FormStateIndex::Count> entries{};

    std::int16_t& operator()(int index) { return entries.at(static_cast<std::size_t>(index)); }
    std::int16_t operator()(int index) const { return entries.at(static_cast<std::size_t>(index)); }
    bool isClosing(int index) const { return (*this)(index) == FormClosing; }
};

// The program's table.
FormStateTable& FormState();

} // namespace lokmar
