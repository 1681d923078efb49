#include "model/OrgCrescInhib.h"

OrgCrescInhib::~OrgCrescInhib() = default;
