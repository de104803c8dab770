// The sidebar's board area draws only the entries in view and a few beyond:
// 4chan's list runs to some ninety rows, each with its icon, and most of them
// sit below the fold. The sections keep their places and labels (each a region
// with a list of its rows, every row telling its place in the list), while the
// rows inside are drawn at the offsets the virtualiser measured.
//
// Tab and Shift+Tab still walk every entry in order: the next one is drawn and
// focused even when it lies outside the drawn window (focusing scrolls it into
// view), the first and the last are always drawn so that Tab from the filter
// box and Shift+Tab from the controls below land where they did, and a focused
// row stays drawn while the list scrolls away from it.
import { defaultRangeExtractor, useVirtualizer, type Range, type VirtualItem } from '@tanstack/react-virtual';
import { memo, useLayoutEffect, useMemo, useRef, useState, type FocusEvent, type KeyboardEvent, type ReactNode } from 'react';
import { shallow } from 'zustand/shallow';
import { OutlineIcon } from '../../core/controls/OutlineIcon';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { FONT_SCALE_RANGE, clampToRange } from '../../core/theme/textRanges';
import { BoardRow, type BoardIconSettings } from './BoardRow';
import type { BoardArea, BoardAreaItem } from './sidebarBoards';
import { sidebarIcons } from './sidebarIcons';

const headingClass = 'px-2.5 pt-3 pb-1 text-[10px] tracking-wide text-zinc-500 uppercase';
const placed = 'absolute top-0 left-0 w-full';
// Rows beyond the view on each side, drawn ahead of a scroll.
const OVERSCAN = 4;

/** A first guess at an entry's height before it is measured, from the root font size. */
function estimatedHeight(item: BoardAreaItem, rem: number): number {
  // A row: 4 px-at-rem padding above and below the taller of the 24 px icon and
  // the two lines (12 px-at-rem and 10 px text, both at 1.25 line height).
  if (item.kind === 'row') return 0.5 * rem + Math.max(24, 0.9375 * rem + 12.5);
  // A heading: 12 and 4 px-at-rem padding around one line of 10 px text.
  return rem + 15;
}

const focusable = (item: BoardAreaItem) => item.kind !== 'heading';

/** The control inside an entry's element that takes the focus. */
function focusTarget(el: Element): HTMLElement | null {
  return el.matches('a, button') ? (el as HTMLElement) : el.querySelector<HTMLElement>('a, button');
}

interface BoardListProps {
  area: BoardArea;
  icon: BoardIconSettings;
  toggleCategory: (name: string) => void;
  /** Drawn above the entries, inside the scrolling area. */
  children?: ReactNode;
}

/** The scrolling board area: what comes above the entries, then the entries in view. */
export function BoardList({ area, icon, toggleCategory, children }: BoardListProps) {
  const { items, sections } = area;
  const scrollRef = useRef<HTMLDivElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const indexOfKey = useMemo(() => new Map(items.map((item, i) => [item.key, i])), [items]);

  // Where the list starts inside the scrolling area (under the failure notice when there is one).
  const [scrollMargin, setScrollMargin] = useState(0);
  // eslint-disable-next-line react-hooks/exhaustive-deps -- measured after every render (the notice above comes and goes); it sets state only when the margin moved
  useLayoutEffect(() => {
    // The scrolling area is the list's offset parent.
    const margin = listRef.current?.offsetTop ?? 0;
    if (margin !== scrollMargin) setScrollMargin(margin);
  });

  // The focused entry, and the one Tab moves to next, by key: both stay drawn.
  const [focusedKey, setFocusedKey] = useState<string | null>(null);
  const [pendingKey, setPendingKey] = useState<string | null>(null);
  const kept = useMemo(() => {
    const first = items.findIndex(focusable);
    let last = items.length - 1;
    while (last >= 0 && !focusable(items[last])) last--;
    const out = [first, last, indexOfKey.get(focusedKey ?? '') ?? -1, indexOfKey.get(pendingKey ?? '') ?? -1];
    return [...new Set(out.filter((i) => i >= 0))];
  }, [items, indexOfKey, focusedKey, pendingKey]);
  const rangeExtractor = useMemo(
    () => (range: Range) => {
      const shown = defaultRangeExtractor(range);
      const extra = kept.filter((i) => i < range.count && !shown.includes(i));
      return extra.length === 0 ? shown : [...shown, ...extra].sort((a, b) => a - b);
    },
    [kept],
  );

  const fontScale = useSettingsStore((s) => s.fontScale);
  const lineHeight = useSettingsStore((s) => s.lineHeight);
  const fontDesign = useSettingsStore((s) => s.fontDesign);
  const rem = clampToRange(fontScale, FONT_SCALE_RANGE) * 16;
  const virtualizer = useVirtualizer({
    count: items.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: (i) => estimatedHeight(items[i], rem),
    getItemKey: (i) => items[i]?.key ?? i,
    overscan: OVERSCAN,
    rangeExtractor,
    scrollMargin,
  });

  // Another text size, line height or font: the heights measured so far no longer
  // hold. The drawn entries are measured again once the new text is laid out.
  const textKey = `${rem}|${lineHeight}|${fontDesign}`;
  const measuredFor = useRef(textKey);
  useLayoutEffect(() => {
    if (measuredFor.current === textKey) return;
    measuredFor.current = textKey;
    virtualizer.measure();
    const frame = requestAnimationFrame(() => {
      for (const el of listRef.current?.querySelectorAll('[data-index]') ?? []) virtualizer.measureElement(el);
    });
    return () => cancelAnimationFrame(frame);
  }, [textKey, virtualizer]);

  // The entry Tab asked for is drawn by now: it takes the focus.
  useLayoutEffect(() => {
    if (pendingKey === null) return;
    const index = indexOfKey.get(pendingKey);
    const el = index === undefined ? null : listRef.current?.querySelector(`[data-index="${index}"]`);
    if (el) focusTarget(el)?.focus();
    setPendingKey(null);
  }, [pendingKey, indexOfKey]);

  const indexOf = (target: EventTarget | null): number | null => {
    const el = target instanceof Element ? target.closest('[data-index]') : null;
    return el && listRef.current?.contains(el) ? Number((el as HTMLElement).dataset.index) : null;
  };
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key !== 'Tab' || e.altKey || e.ctrlKey || e.metaKey) return;
    const from = indexOf(e.target);
    if (from === null) return;
    const step = e.shiftKey ? -1 : 1;
    let to = from + step;
    while (to >= 0 && to < items.length && !focusable(items[to])) to += step;
    // Past either end the focus leaves the list as it would anyway.
    if (to < 0 || to >= items.length) return;
    e.preventDefault();
    setPendingKey(items[to].key);
  };
  const onFocus = (e: FocusEvent<HTMLDivElement>) => {
    const index = indexOf(e.target);
    setFocusedKey(index === null ? null : items[index].key);
  };
  const onBlur = (e: FocusEvent<HTMLDivElement>) => {
    if (!listRef.current?.contains(e.relatedTarget as Node | null)) setFocusedKey(null);
  };

  const shown = virtualizer.getVirtualItems();
  // Fresh for this count once the items above are read.
  const measured = virtualizer.measurementsCache;
  const bySection = sections.map((): VirtualItem[] => []);
  for (const v of shown) bySection[items[v.index].section]?.push(v);

  return (
    <div ref={scrollRef} data-testid="sidebar-boards" data-rows={area.rows} className="pane-scrollbar relative min-h-[10rem] flex-1 overflow-y-auto px-2 pb-2">
      {children}
      <div ref={listRef} className="relative w-full" style={{ height: virtualizer.getTotalSize() }} onKeyDown={onKeyDown} onFocus={onFocus} onBlur={onBlur}>
        {sections.map((section, s) => {
          const start = measured[section.first]?.start ?? scrollMargin;
          const end = measured[section.last]?.end ?? start;
          const entries = bySection[s];
          const heading = entries[0] && items[entries[0].index].kind !== 'row' ? entries[0] : null;
          const rows = heading ? entries.slice(1) : entries;
          return (
            <section key={section.label} aria-label={section.label} className="absolute left-0 w-full" style={{ top: start - scrollMargin, height: end - start }}>
              {heading && <Heading item={items[heading.index]} index={heading.index} measure={virtualizer.measureElement} toggleCategory={toggleCategory} />}
              {section.rows > 0 && (
                <ul role="list">
                  {rows.map((v) => {
                    const item = items[v.index] as Extract<BoardAreaItem, { kind: 'row' }>;
                    return (
                      <li
                        key={v.key}
                        data-index={v.index}
                        ref={virtualizer.measureElement}
                        aria-setsize={section.rows}
                        aria-posinset={item.position}
                        className={placed}
                        style={{ transform: `translateY(${v.start - start}px)` }}
                      >
                        <ListedRow board={item.board} icon={icon} />
                      </li>
                    );
                  })}
                </ul>
              )}
            </section>
          );
        })}
      </div>
    </div>
  );
}

// A row draws again only when its board or the icon settings change, not on every scroll.
const ListedRow = memo(BoardRow, (a, b) => a.board === b.board && shallow(a.icon, b.icon));

function Heading({
  item,
  index,
  measure,
  toggleCategory,
}: {
  item: BoardAreaItem;
  index: number;
  measure: (el: Element | null) => void;
  toggleCategory: (name: string) => void;
}) {
  if (item.kind === 'category') {
    return (
      <button
        type="button"
        data-index={index}
        ref={measure}
        aria-expanded={item.open}
        onClick={() => toggleCategory(item.name)}
        className={placed + ' ' + headingClass + ' flex items-center justify-between hover:text-zinc-700 dark:hover:text-zinc-300'}
      >
        <span className="truncate">{item.name}</span>
        <OutlineIcon d={item.open ? sidebarIcons.chevronDown : sidebarIcons.chevronRight} className="h-3 w-3 shrink-0" strokeWidth={2} />
      </button>
    );
  }
  return (
    <div data-index={index} ref={measure} className={placed + ' ' + headingClass}>
      {item.kind === 'heading' ? item.label : null}
    </div>
  );
}
