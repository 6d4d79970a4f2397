// The session the bare command plays: the text of examples/demo.session, built into the program.
#pragma once

namespace sim {
extern const char demoSession[];
}
