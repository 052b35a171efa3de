#pragma once

namespace tarvik {
// Placeholder until the calculation engine lands.
}
