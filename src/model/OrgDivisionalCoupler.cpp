#include "model/OrgDivisionalCoupler.h"

OrgDivisionalCoupler::~OrgDivisionalCoupler() = default;
