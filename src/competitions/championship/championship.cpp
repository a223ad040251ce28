#include "competitions/championship/championship.h"

void RegisterChampionship() {}
