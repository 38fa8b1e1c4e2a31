# tests of ui_info
