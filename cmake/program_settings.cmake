# What the native build and the web edition share, included by both before
# their project(): the program's one version, its language, its warnings and
# its arithmetic.
set(MORVA_VERSION 2.00)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

set(MORVA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wfloat-conversion)

# Every design quantity is rounded to 32 bits at each step it is stored:
# no multiply and add may be fused into one rounding, on any target, so
# that a value is the same whichever way the compiler arranges its steps.
# The program never reads errno after a math function, so square roots may
# go straight to the instruction, also over whole rows of samples.
set(MORVA_ARITHMETIC -ffp-contract=off -fno-math-errno)
