// The board under its first name, for code written before the full board.
#pragma once
#include "SimBoard.h"

namespace sim {
using BasicBoard = SimBoard;
}
