#include "scoring/scoring.h"

void RegisterScoring() {}
