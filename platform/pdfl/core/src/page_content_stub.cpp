/*
 * Gives DropPageContent an empty body; a program links either this or the real definition.
 */
#include "page_internal.h"
namespace pdfl::internal {
void DropPageContent(PDPageRec*) {}
}
