#pragma once

#include "support/TempFolder.h"

namespace lokmar::test {

// A fresh program folder for one test, removed afterwards.
using TempProgramFolder = TempFolder;

} // namespace lokmar::test
