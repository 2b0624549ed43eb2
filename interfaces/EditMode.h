#pragma once

// What an edit session does: add a document or a directory, or modify an
// item. The catalogue's menu starts sessions of each kind.
enum class EditMode { None = 0, AddDocument = 1, AddDirectory = 2, Modify = 3 };
