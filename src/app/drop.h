// What files dropped onto a dialog fill in, found from the drop point with the dialogs' own layout tables.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/dialog_layout.h"
#include "app/output_name.h"

namespace quorvel {

// One dropped item, as the window system named it.
struct DroppedItem {
    std::string path;
    bool is_folder;
};

// The fields that a drop at (x, y), pixels in the dialog's client area laid out with base,
// fills; nothing where the drop means nothing. A field takes the first dropped item of the
// kind it holds: the file fields the first file, the export dialog's output folder the first
// folder, else the folder of the first file. A drop never presses a button.
//
// - Main dialog: a row is the band of its group box from the row's top to the next row's
//   top (the first row's from the box's top), across the box. On the row's output field the
//   file fills only that field; anywhere else on the row it fills the input field and the
//   output name the row's browse button proposes. Outside the group boxes nothing happens.
// - Update dialog: a file anywhere fills the services field.
// - Export dialog: a row is its field and half the gap to the rows beside it, across the
//   dialog. Input, satellites and bouquets rows take a file as their browse buttons do (the
//   input also fills an empty output folder, folder_text being its current text); the input
//   takes a folder too (a receiver's settings folder), where no file came with it, and an
//   empty output folder then gets that folder; the output folder row takes a folder; the
//   position and receiver format rows take nothing.
std::vector<FieldFill> drop_fills(int dialog_id, int x, int y, DialogBaseUnits base,
                                  std::span<const DroppedItem> items, std::string_view folder_text);

}  // namespace quorvel
