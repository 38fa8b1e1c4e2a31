# tests of ui_search
