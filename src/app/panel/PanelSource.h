#pragma once

#include <string>

namespace lokmar {

// What the configuration panel reads of the handle image and the link while it switches state.
// The main window answers from the link's state; tests answer from a table.
class PanelSource {
public:
    virtual ~PanelSource() = default;
    virtual int UpdateHandleConnectedFlag() const = 0;
    virtual std::string HandleField(int index) const = 0;
    virtual std::string CardSlot(int index) const = 0;
};

} // namespace lokmar
