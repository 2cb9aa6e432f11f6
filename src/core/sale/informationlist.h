#pragma once

#include <QString>

#include <vector>

namespace zelu
{

// One information item (a picture or a clip address) the second-monitor customer display can
// show between orders.
struct InformationModel {
    QString url{};
};

// The information items of the terminal, empty at start; the customer display changes its
// media only when the list is not empty. Nothing in the terminal fills it yet.
std::vector<InformationModel> &informationList();

} // namespace zelu
