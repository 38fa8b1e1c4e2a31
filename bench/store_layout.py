#!/usr/bin/env python3
"""The results file's layout by measurement: 10,000 results of 4 files with curves of 1 to 4 KB
(random bytes), kept one result per transaction as the program does, in a key-ordered files table
(WITHOUT ROWID) and in one with row ids, on pages of 4, 8 and 16 KiB; prints each file's size.

    python3 bench/store_layout.py    # in a scratch folder: it writes t*.db there
"""
import sqlite3, os, random, time, sys
random.seed(1)
def curve(n):
    # ~ like packCurve: 128 samples of ~10 bytes, random-ish
    return bytes(random.getrandbits(8) for _ in range(n))
curves=[curve(random.choice([1300,1300,2500,4000,1000])) for _ in range(64)]
def make(name, page, rowid):
    if os.path.exists(name): os.remove(name)
    db=sqlite3.connect(name)
    db.execute(f"PRAGMA page_size={page}")
    db.execute("PRAGMA journal_mode=WAL")
    db.execute("CREATE TABLE result (id INTEGER PRIMARY KEY, taken TEXT, mp BLOB, label BLOB, speed INTEGER, factor TEXT)")
    if rowid:
        db.execute("CREATE TABLE result_file (result_id INTEGER NOT NULL, position INTEGER NOT NULL, path BLOB, b INTEGER, curve BLOB, UNIQUE(result_id, position))")
    else:
        db.execute("CREATE TABLE result_file (result_id INTEGER NOT NULL, position INTEGER NOT NULL, path BLOB, b INTEGER, curve BLOB, PRIMARY KEY(result_id, position)) WITHOUT ROWID")
    t=time.time()
    for i in range(10000):
        db.execute("BEGIN")
        db.execute("INSERT INTO result VALUES (?,?,?,?,?,?)",(i+1,"2026-12-15T13:35:32Z",b"/media/drive3",b"DRIVE3",8000,"53.33"))
        for f in range(4):
            db.execute("INSERT INTO result_file VALUES (?,?,?,?,?)",(i+1,f,b"/media/drive3/file%d.bin"%f,4000000,curves[(i*4+f)%64]))
        db.execute("COMMIT")
    db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    db.close()
    return os.path.getsize(name)/1e6, time.time()-t
for page in (4096,8192,16384):
    for rowid in (False,True):
        print(page, "rowid" if rowid else "without", "%.1f MB %.1fs"%make(f"t{page}{rowid}.db",page,rowid))
