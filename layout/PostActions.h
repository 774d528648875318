#pragma once
// The layout side of the document model's post-action pass.

// Installs layout's pass: changed paragraphs lower the first page to
// paginate again, and the pass paginates from it after each step.
void InstallLayoutPostActionPass();
