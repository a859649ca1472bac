#include "render/typer.h"

// Placeholder until the typer lands.
void typer_pace() {}
