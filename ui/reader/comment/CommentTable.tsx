import { useState } from 'react';
import { TONES } from '../../core/theme/textTones';

/**
 * A table of a comment, a row a line: a one-cell row as a heading, otherwise
 * the first cell as the name and the rest as its value. The EXIF table of a
 * post's file stays folded behind a toggle until asked for.
 */
export function CommentTable({ rows, exif }: { rows: readonly string[][]; exif: boolean }) {
  const [open, setOpen] = useState(!exif);
  return (
    <div className="my-1 text-xs">
      {exif ? (
        <button
          type="button"
          aria-expanded={open}
          className={`${TONES.accent.text} hover:underline`}
          onClick={(e) => {
            e.stopPropagation();
            setOpen((o) => !o);
          }}
        >
          {open ? 'Hide EXIF data' : 'Show EXIF data'}
        </button>
      ) : null}
      {open ? (
        <div className="mt-1 grid w-fit grid-cols-[auto_auto] gap-x-4 gap-y-0.5 rounded-md bg-zinc-500/10 px-2 py-1">
          {rows.map((cells, i) =>
            cells.length === 1 ? (
              <div key={i} data-table-row="" className="col-span-2 font-semibold">
                <span>{cells[0]}</span>
              </div>
            ) : (
              <div key={i} data-table-row="" className="col-span-2 grid grid-cols-subgrid">
                <span className={TONES.muted.text}>{cells[0]}</span>
                <span>{cells.slice(1).join(' ')}</span>
              </div>
            ),
          )}
        </div>
      ) : null}
    </div>
  );
}
