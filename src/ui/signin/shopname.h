#pragma once

#include <QString>

namespace zelu::ui
{

// The company name of the shop profile in the user's language; "*" when it has none.
QString companyName();
// The branch name of the shop profile in the user's language: "" without branch names, "*" when
// the language has none.
QString branchName();

} // namespace zelu::ui
