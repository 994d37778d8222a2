#pragma once

namespace lokmar {

// The picture beside a confirmation dialog's message: the warning sign for questions and
// failures, the information sign for a report that all went well.
enum class DialogSign { Warning, Information };

} // namespace lokmar
