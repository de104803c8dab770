// A tooltip with the whole text for names drawn cut off ("truncate"): set as
// the pointer enters, only while some truncated text inside is wider than its
// box, so names that fit get none.
import type { MouseEvent } from 'react';

/** Whether the element, or a truncated text inside it, is cut off. */
export function isCut(el: HTMLElement): boolean {
  const boxes = [el, ...el.querySelectorAll<HTMLElement>('.truncate')];
  return boxes.some((b) => b.scrollWidth > b.clientWidth);
}

/** A mouse-enter handler giving the element `fullText` as its tooltip while its text is cut off. */
export function titleWhenCut(fullText: string) {
  return (e: MouseEvent<HTMLElement>) => {
    const el = e.currentTarget;
    if (isCut(el)) el.title = fullText;
    else el.removeAttribute('title');
  };
}
