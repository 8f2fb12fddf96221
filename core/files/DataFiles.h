#pragma once

// The data folder's files in one include: their names, safe access to them, the replacement of one
// or several of them, and the five formats.

#include "core/files/DataFormats.h"
#include "core/files/DataNames.h"
#include "core/files/FileAccess.h"
#include "core/files/FileReplacement.h"
