# tests of ui_main
