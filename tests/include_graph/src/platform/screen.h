/*
 * Defines an empty type and includes nothing, ending include chains here.
 */
#pragma once

struct Screen {};
