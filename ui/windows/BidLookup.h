#pragma once

#include "core/exchange/Exchange.h"

#include <QString>
#include <cstdint>

class QLineEdit;

namespace birzha {

// The fields of a window that show one bid looked up by its number.
struct BidFields
{
    QLineEdit* number;
    QLineEdit* state;
    QLineEdit* resource;
    QLineEdit* quantity;
    QLineEdit* price;
};

// Looks up the bid whose number is typed into numberField (rounded down) on the board and shows it;
// returns the number, which the window keeps as its lookedUpBid. A number that is not one of the
// board's slots is refused before anything is shown; a text that is no number names the field by its
// caption.
std::int32_t lookUpBid(Board board, const QLineEdit* numberField, const QString& caption, const BidFields& display);

} // namespace birzha
