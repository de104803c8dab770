import { Fragment, useState } from 'react';

/** Spoiler text, its lines kept: unreadable until clicked; every click toggles it. */
export function SpoilerText({ content }: { content: string }) {
  const [revealed, setRevealed] = useState(false);
  return (
    <span
      role="button"
      tabIndex={0}
      aria-pressed={revealed}
      data-revealed={revealed ? 'true' : 'false'}
      className={`cursor-pointer rounded px-1 transition-colors duration-150 ${
        revealed ? 'bg-zinc-500 text-white' : 'bg-zinc-800 text-zinc-800 dark:bg-zinc-300 dark:text-zinc-300'
      }`}
      onClick={(e) => {
        e.stopPropagation();
        setRevealed((r) => !r);
      }}
      onKeyDown={(e) => {
        if (e.key === 'Enter' || e.key === ' ') {
          e.preventDefault();
          setRevealed((r) => !r);
        }
      }}
    >
      {content.split('\n').map((line, i) => (
        <Fragment key={i}>
          {i > 0 ? <br /> : null}
          {line}
        </Fragment>
      ))}
    </span>
  );
}
