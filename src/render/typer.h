// The text page typer: types the greeting pages into the front layer, one
// character at a time.
#pragma once

void typer_pace();
