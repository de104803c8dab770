// Column counts follow the window's width (Tailwind's breakpoints are
// viewport queries), not the pane's.
export const catalogGridClass = 'grid grid-cols-2 gap-3 sm:grid-cols-3 md:grid-cols-4 lg:grid-cols-5 xl:grid-cols-6';
export const galleryColumnsClass = 'columns-2 gap-2 sm:columns-3 md:columns-4 lg:columns-5 xl:columns-6';
