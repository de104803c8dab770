export default function HomeView() {
  return <h1 data-testid="home-view" className="text-xl">Home</h1>;
}
