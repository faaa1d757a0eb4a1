"""A small, strictly typed part of GoogleSQL, translated for SQLite.

SQLite joins, filters, groups and sorts. Types are settled during translation, and whatever
computes a value is a Python function, so SQLite's loose typing never shows. What is not
understood is refused.
"""
